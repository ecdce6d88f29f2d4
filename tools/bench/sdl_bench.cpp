// What the real window costs: presenting a frame, and how exactly a delay
// ends. Runs on its own Xvfb server.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/mouse.h"
#include "platform/sdl/sdl_backend.h"
#include "tests/sdl/xvfb_server.h"
#include "tools/bench/bench_display.h"

namespace {

// A whole frame: indexed picture to RGB, into the texture, scaled, shown.
void presentChangedPicture(benchmark::State &state)
{
    int colour = 0;
    for (auto _ : state) {
        PutPixel(600, 10, colour++ & 15);
        sdlPresentFrame();
    }
    state.counters["window_scale"] = sdlOpeningScale();
}
BENCHMARK(presentChangedPicture)->Unit(benchmark::kMicrosecond);

// Only the pointer moved: the texture stays, the frame is drawn again.
void presentMovedPointer(benchmark::State &state)
{
    mouseShow();
    int x = 0;
    for (auto _ : state) {
        mouseMoveTo(100 + (x++ & 63), 200);
        sdlPresentFrame();
    }
    mouseHide();
}
BENCHMARK(presentMovedPointer)->Unit(benchmark::kMicrosecond);

void convertPicture(benchmark::State &state)
{
    std::vector<uint32_t> rgb(640 * 480);
    for (auto _ : state) {
        surfaceToRgb(rgb.data());
        benchmark::DoNotOptimize(rgb.data());
    }
}
BENCHMARK(convertPicture)->Unit(benchmark::kMicrosecond);

// How late delayMs(5) returns: the median, the 99th percentile, the worst.
void delayOvershoot(benchmark::State &state)
{
    std::vector<double> late;
    for (auto _ : state) {
        uint64_t start = sdlMicroseconds();
        delayMs(5);
        late.push_back(static_cast<double>(sdlMicroseconds() - start) - 5000.0);
    }
    std::sort(late.begin(), late.end());
    auto at = [&](double share) { return late[static_cast<size_t>(share * (late.size() - 1))]; };
    state.counters["overshoot_p50_us"] = at(0.5);
    state.counters["overshoot_p99_us"] = at(0.99);
    state.counters["overshoot_max_us"] = late.back();
    state.counters["early_us"] = std::min(0.0, late.front());
}
BENCHMARK(delayOvershoot)->Iterations(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    XvfbServer server;
    if (!startXvfb(server)) {
        std::fprintf(stderr, "korvelin_bench: Xvfb is needed and did not start\n");
        return 1;
    }
    sdlStartBackend();
    if (!openBenchDisplay()) {
        std::fprintf(stderr, "korvelin_bench: the display did not open\n");
        stopXvfb(server);
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stopXvfb(server);
    return 0;
}
