// SPDX-License-Identifier: GPL-3.0-or-later
// A shard's need of its processor (see load.h). Read from the kernel once
// a tick (a small file of the thread's own), figured once a second.
#include "server/load.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

namespace
{

// A room whose hand moves all the time costs the server and the room
// together about a twentieth of a processor (4.6 processors for 1,000 such
// rooms on a 15-processor machine, the measuring clients beside them); most
// rooms' hands rest much of the time, and the shards' and the rooms'
// answers refuse new rooms on a machine that has no time to spare first.
constexpr size_t roomsPerProcessor = 200;
// A room's process is about 1.3 MiB of its own memory, its link's buffers
// and its share of the server a little more: 4 MiB leaves room for a burst.
constexpr size_t roomMemoryBytes = size_t(4) << 20;
// The server's own tasks (its threads) and a few started beside the rooms.
constexpr size_t serverTasks = 32;

// The number in a file, or none when it is missing, says "max" or is no
// number.
size_t numberIn(const std::string &path)
{
    std::ifstream in(path);
    unsigned long long value = 0;
    if (!(in >> value)) return std::numeric_limits<size_t>::max();
    return static_cast<size_t>(value);
}

// The server's own control group's folder (cgroup v2), or empty.
std::string ownControlGroup()
{
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("0::", 0) == 0) return "/sys/fs/cgroup" + line.substr(3);
    return "";
}

size_t machineMemoryBytes()
{
    std::ifstream in("/proc/meminfo");
    std::string name;
    unsigned long long kib = 0;
    while (in >> name >> kib) {
        if (name == "MemTotal:") return static_cast<size_t>(kib) << 10;
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return std::numeric_limits<size_t>::max();
}

size_t processorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<size_t>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace

bool readThreadTimes(const std::string &text, ThreadTimes &times)
{
    unsigned long long ran = 0, waited = 0, runs = 0;
    if (std::sscanf(text.c_str(), "%llu %llu %llu", &ran, &waited, &runs) != 3) return false;
    times = ThreadTimes{ran, waited, runs};
    return true;
}

void takeShardTimes(Shard &shard, const ThreadTimes &times)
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
    const double needed = static_cast<double>((times.ranNs - load.last.ranNs) +
                                              (times.waitedNs - load.last.waitedNs));
    const double share = std::min(1.0, needed / wall);
    const double ran = std::min(1.0, static_cast<double>(times.ranNs - load.last.ranNs) / wall);
    load.neededShare = std::max(share, load.neededShare * 0.5);
    load.ranShare = std::max(ran, load.ranShare * 0.5);
    load.last = times;
    load.since = now;
    // Said when it begins and when it ends, for the operator.
    const bool saturated = shardSaturated(shard);
    if (saturated != load.saidSaturated)
        logLine(saturated ? "a shard needed its processor " + std::to_string(int(share * 100)) +
                                " % of the last second: it takes no new rooms"
                          : "a shard has processor time to spare again");
    load.saidSaturated = saturated;
}

void sampleShardLoad(Shard &shard)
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

bool shardSaturated(const Shard &shard)
{
    // A shard that runs less than this share of the time carries few rooms:
    // what it waits is the machine's other work, which a room more here
    // would hardly add to.
    constexpr double fewRooms = 0.1;
    return shard.load.neededShare * 100 > shard.settings.mostShardPercent &&
           shard.load.ranShare >= fewRooms;
}

size_t roomsTheMachineCarries()
{
    const std::string group = ownControlGroup();
    const size_t processors = processorCount();
    const size_t memory =
        std::min(machineMemoryBytes(), group.empty() ? std::numeric_limits<size_t>::max()
                                                     : numberIn(group + "/memory.max"));
    const size_t tasks =
        group.empty() ? std::numeric_limits<size_t>::max() : numberIn(group + "/pids.max");
    size_t rooms = processors * roomsPerProcessor;
    rooms = std::min(rooms, memory / roomMemoryBytes);
    if (tasks != std::numeric_limits<size_t>::max())
        rooms = std::min(rooms, tasks > serverTasks ? tasks - serverTasks : 1);
    rooms = std::max<size_t>(rooms, 1);
    std::ostringstream said;
    said << "rooms at most " << rooms << ": " << processors << " processors";
    if (memory != std::numeric_limits<size_t>::max()) said << ", " << (memory >> 20) << " MiB";
    if (tasks != std::numeric_limits<size_t>::max()) said << ", " << tasks << " tasks";
    logLine(said.str());
    return rooms;
}
