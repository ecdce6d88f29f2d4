// SPDX-License-Identifier: GPL-3.0-or-later
// A shard's need of its processor (see load.h). Read from the kernel once
// a tick (a small file of the thread's own), figured once a second.
#include "server/load.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

bool readThreadTimes(const std::string &text, ThreadTimes &times)
{
    unsigned long long ran = 0, waited = 0, runs = 0;
    if (std::sscanf(text.c_str(), "%llu %llu %llu", &ran, &waited, &runs) != 3) return false;
    times = ThreadTimes{ran, waited, runs};
    return true;
}

void takeShardTimes(Server &shard, const ThreadTimes &times)
{
    ShardLoad &load = shard.load;
    const auto now = shard.now();
    if (load.since == SteadyClock::time_point{}) {
        load.last = times;
        load.since = now;
        return;
    }
    const double wall = std::chrono::duration<double, std::nano>(now - load.since).count();
    if (wall < 1e9) return;
    // A thread's times only grow; a thread that is not the one measured
    // before (a test's) starts the count again.
    if (times.ranNs < load.last.ranNs || times.waitedNs < load.last.waitedNs) {
        load.last = times;
        load.since = now;
        return;
    }
    const double needed =
        static_cast<double>((times.ranNs - load.last.ranNs) + (times.waitedNs - load.last.waitedNs));
    const double share = std::min(1.0, needed / wall);
    load.neededShare = std::max(share, load.neededShare * 0.5);
    load.last = times;
    load.since = now;
}

void sampleShardLoad(Server &shard)
{
    const auto now = shard.now();
    if (shard.load.since != SteadyClock::time_point{} &&
        now - shard.load.since < std::chrono::seconds(1))
        return;
    int handle = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    if (handle < 0) return;
    char text[128];
    const ssize_t got = read(handle, text, sizeof text - 1);
    close(handle);
    if (got <= 0) return;
    ThreadTimes times;
    if (readThreadTimes(std::string(text, static_cast<size_t>(got)), times))
        takeShardTimes(shard, times);
}

bool shardSaturated(const Server &shard)
{
    return shard.load.neededShare * 100 > shard.settings.mostShardPercent;
}
