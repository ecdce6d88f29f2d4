// SPDX-License-Identifier: GPL-3.0-or-later
// How exactly the room backend's delays end: the wait for the link, the
// sleep and the spin of the last stretch, with no server (the waits sleep
// as they do on a quiet link). Each delay's lateness is taken on the
// backend's own steady clock.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "platform/clock.h"
#include "platform/room/room_backend.h"

namespace
{

// How late delayMs(ms) returns: the median, the 99th percentile, the worst.
void roomDelayOvershoot(benchmark::State &state)
{
    const unsigned ms = static_cast<unsigned>(state.range(0));
    std::vector<double> late;
    for (auto _ : state) {
        uint64_t start = roomMicroseconds();
        delayMs(ms);
        late.push_back(static_cast<double>(roomMicroseconds() - start) - ms * 1000.0);
    }
    std::sort(late.begin(), late.end());
    auto at = [&](double share) {
        return late[static_cast<size_t>(share * static_cast<double>(late.size() - 1) + 0.5)];
    };
    state.counters["overshoot_p50_us"] = at(0.5);
    state.counters["overshoot_p99_us"] = at(0.99);
    state.counters["overshoot_max_us"] = late.back();
    state.counters["early_us"] = std::min(0.0, late.front());
}
BENCHMARK(roomDelayOvershoot)->Arg(5)->Iterations(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(roomDelayOvershoot)->Arg(40)->Iterations(500)->Unit(benchmark::kMillisecond);
BENCHMARK(roomDelayOvershoot)->Arg(125)->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    roomStartBackend(-1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
