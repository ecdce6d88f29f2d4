// SPDX-License-Identifier: GPL-3.0-or-later
// What the machine gives a shard's thread: how much of the time it needed
// its processor (running, or ready and waiting for one), from the kernel's
// own account of the thread (/proc/thread-self/schedstat). A shard that
// needs its processor nearly all the time has no time left to read its
// sockets: what the players send then waits in the kernel, where neither
// the rooms' answers nor the loop's lag see it, and every seat of the shard
// slows together. Such a shard takes no new rooms, unless it runs so little
// that what it waits for is the machine's other work. Relies on the records of
// server.h; runs on the shard's thread, and its figure is read by the
// listener.
#pragma once

#include <cstdint>
#include <string>

#include "server/server.h"

// The text of a schedstat file into times; false when it is not one.
bool readThreadTimes(const std::string &text, ThreadTimes &times);
// At the shard's tick: once a second, the share of it that the shard
// needed its processor is its figure (decaying, as the others do).
void sampleShardLoad(Shard &shard);
// The same, from times the test gives, at the server's clock.
void takeShardTimes(Shard &shard, const ThreadTimes &times);
// The shard needs its processor too much of the time for a new room.
bool shardSaturated(const Shard &shard);

// The most rooms at once when --rooms does not say: what this machine
// carries, from its processors, its memory and its tasks (the service's
// own limits on these when it has them). Says so in the log.
size_t roomsTheMachineCarries();
