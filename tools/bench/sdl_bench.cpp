// SPDX-License-Identifier: GPL-3.0-or-later
// What the real window costs: presenting a frame, how exactly a delay ends,
// and how long a tile's flight takes at each speed. Runs on its own Xvfb
// server.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/settings.h"
#include "game/state.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/mouse.h"
#include "platform/sdl/sdl_backend.h"
#include "tests/sdl/xvfb_server.h"
#include "tools/bench/bench_display.h"
#include "tools/bench/delay_overshoot.h"
#include "turns/animation.h"

namespace
{

// Wall time of each call, for the spread: the benchmark's own figure is a
// mean, and a present waits for the X server besides its own work.
// With a gap, the frames come no closer together than the game's (16 ms),
// so that each finds the caches as the game's frames do; the gap is not
// timed.
template <typename Step> void timeEach(benchmark::State &state, Step step, int gapMs = 0)
{
    std::vector<double> wall;
    for (auto _ : state) {
        uint64_t start = sdlMicroseconds();
        step();
        wall.push_back(static_cast<double>(sdlMicroseconds() - start));
        if (gapMs > 0) {
            state.PauseTiming();
            SDL_Delay(static_cast<Uint32>(gapMs));
            state.ResumeTiming();
        }
    }
    Spread s = spreadOf(wall);
    state.counters["wall_p50_us"] = s.p50;
    state.counters["wall_p99_us"] = s.p99;
}

// One pixel changed: the common frame while the game draws a little.
void presentChangedPixel(benchmark::State &state)
{
    int colour = 0;
    timeEach(state, [&] {
        PutPixel(600, 10, colour++ & 15);
        sdlPresentFrame();
    });
    state.counters["window_scale"] = sdlOpeningScale();
}
BENCHMARK(presentChangedPixel)->Unit(benchmark::kMicrosecond);

// One step of a flying tile: the tile's block at a new place, its old
// place restored.
void presentFlightStep(benchmark::State &state)
{
    std::vector<uint8_t> tile(ImageSize(0, 0, 23, 23)), behind(ImageSize(0, 0, 23, 23));
    SetFillStyle(solidFill, 4);
    Bar(420, 100, 443, 123);
    GetImage(420, 100, 443, 123, tile.data());
    SetFillStyle(solidFill, 1);
    Bar(420, 100, 443, 123);
    int step = 0;
    timeEach(state, [&] {
        int x = 420 + 5 * (step++ % 40);
        GetImage(x, 200, x + 23, 223, behind.data());
        PutImage(x, 200, tile.data(), 0);
        sdlPresentFrame();
        PutImage(x, 200, behind.data(), 0);
    });
}
BENCHMARK(presentFlightStep)->Unit(benchmark::kMicrosecond);

// The whole picture drawn anew: a new screen. Arg: the gap between frames.
void presentWholePicture(benchmark::State &state)
{
    int colour = 0;
    timeEach(
        state,
        [&] {
            SetFillStyle(solidFill, 1 + (colour++ & 1));
            Bar(0, 0, 639, 479);
            sdlPresentFrame();
        },
        static_cast<int>(state.range(0)));
    openBenchDisplay();
}
BENCHMARK(presentWholePicture)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(presentWholePicture)->Arg(16)->Iterations(300)->Unit(benchmark::kMicrosecond);

// A colour register changed: every pixel of the window may change. Arg: the
// gap between frames.
void presentPaletteChange(benchmark::State &state)
{
    int step = 0;
    timeEach(
        state,
        [&] {
            SetRGBPalette(1, 0, 0, 42 - (step++ & 1) * 20);
            sdlPresentFrame();
        },
        static_cast<int>(state.range(0)));
    SetRGBPalette(1, 0, 0, 42);
    sdlPresentFrame();
}
BENCHMARK(presentPaletteChange)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(presentPaletteChange)->Arg(16)->Iterations(300)->Unit(benchmark::kMicrosecond);

// Only the pointer moved.
void presentMovedPointer(benchmark::State &state)
{
    mouseShow();
    int x = 0;
    timeEach(state, [&] {
        mouseMoveTo(100 + (x++ & 63), 200);
        sdlPresentFrame();
    });
    mouseHide();
}
BENCHMARK(presentMovedPointer)->Unit(benchmark::kMicrosecond);

// What the X server alone costs for the whole window: the shared-memory
// picture copied in, and the round trip that waits for it.
void sendWholeWindow(benchmark::State &state)
{
    SDL_Window *window = sdlWindow();
    SDL_GetWindowSurface(window);
    timeEach(state, [&] { SDL_UpdateWindowSurface(window); });
}
BENCHMARK(sendWholeWindow)->Unit(benchmark::kMicrosecond);

void convertPicture(benchmark::State &state)
{
    std::vector<uint32_t> rgb(640 * 480);
    for (auto _ : state) {
        surfaceToRgb(rgb.data());
        benchmark::DoNotOptimize(rgb.data());
    }
}
BENCHMARK(convertPicture)->Unit(benchmark::kMicrosecond);

// How late delayMs(ms) returns: the median, the 99th percentile, the worst.
void delayOvershoot(benchmark::State &state)
{
    measureDelayOvershoot(state, sdlMicroseconds);
}
BENCHMARK(delayOvershoot)->Arg(5)->Iterations(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(delayOvershoot)->Arg(40)->Iterations(500)->Unit(benchmark::kMillisecond);
BENCHMARK(delayOvershoot)->Arg(125)->Iterations(200)->Unit(benchmark::kMillisecond);

// A 300-pixel flight (60 steps after the first) at each speed, against the
// speed rule's steps times their count. The benchmark's own time is the
// flight's wall time.
const char *const speedNames[] = {"SLOW", "NORMAL", "FAST"};

void flight(benchmark::State &state)
{
    const std::string speed = speedNames[state.range(0)];
    pacing.baseDelay = 19;
    applySpeedName(speed);
    std::vector<uint8_t> tile(ImageSize(0, 0, 23, 23)), behind(ImageSize(0, 0, 23, 23));
    SetFillStyle(solidFill, 4);
    Bar(20, 440, 43, 463);
    GetImage(20, 440, 43, 463, tile.data());
    const int steps = flightSteps(20, 440, 320, 440) + 1;
    for (auto _ : state)
        flyTile(20, 440, 320, 440, tile.data(), behind.data());
    state.SetLabel(speed);
    state.counters["step_delay_ms"] = pacing.stepDelay;
    state.counters["steps"] = steps;
    state.counters["rule_ms"] = steps * pacing.stepDelay;
    openBenchDisplay();
}
BENCHMARK(flight)->DenseRange(0, 2)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// The calibration on this machine, which every fast machine ends at 19.
void calibration(benchmark::State &state)
{
    for (auto _ : state)
        calibrateDelay();
    state.counters["base_delay_ms"] = pacing.baseDelay;
}
BENCHMARK(calibration)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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
