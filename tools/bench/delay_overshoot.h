// SPDX-License-Identifier: GPL-3.0-or-later
// The spread of a benchmark's timings, and how exactly a backend's delays
// end, taken on the backend's own steady clock.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/clock.h"

struct Spread {
    double p50 = 0, p99 = 0, max = 0, min = 0;
};

inline Spread spreadOf(std::vector<double> values)
{
    Spread s;
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    auto at = [&](double share) {
        return values[static_cast<size_t>(share * static_cast<double>(values.size() - 1) + 0.5)];
    };
    s.p50 = at(0.5);
    s.p99 = at(0.99);
    s.max = values.back();
    s.min = values.front();
    return s;
}

// How late delayMs(ms) returns, ms the benchmark's argument, on the clock
// microseconds(): the median, the 99th percentile, the worst, and how early
// the earliest came back (0 when none did).
template <typename Microseconds>
void measureDelayOvershoot(benchmark::State &state, Microseconds microseconds)
{
    const unsigned ms = static_cast<unsigned>(state.range(0));
    std::vector<double> late;
    for (auto _ : state) {
        uint64_t start = microseconds();
        delayMs(ms);
        late.push_back(static_cast<double>(microseconds() - start) - ms * 1000.0);
    }
    Spread s = spreadOf(late);
    state.counters["overshoot_p50_us"] = s.p50;
    state.counters["overshoot_p99_us"] = s.p99;
    state.counters["overshoot_max_us"] = s.max;
    state.counters["early_us"] = std::min(0.0, s.min);
}
