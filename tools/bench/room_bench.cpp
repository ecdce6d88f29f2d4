// SPDX-License-Identifier: GPL-3.0-or-later
// How exactly the room backend's delays end: the wait for the link, the
// sleep and the spin of the last stretch, with no server (the waits sleep
// as they do on a quiet link). Each delay's lateness is taken on the
// backend's own steady clock.
#include <benchmark/benchmark.h>

#include "platform/room/room_backend.h"
#include "tools/bench/delay_overshoot.h"

namespace
{

// How late delayMs(ms) returns: the median, the 99th percentile, the worst.
void roomDelayOvershoot(benchmark::State &state)
{
    measureDelayOvershoot(state, roomMicroseconds);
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
