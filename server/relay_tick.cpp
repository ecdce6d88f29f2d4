// SPDX-License-Identifier: GPL-3.0-or-later
// The relay's tick, a few times a second on each shard: drop counts told
// late, stand-ins that begin, whole pictures asked again, writes that
// stalled and hellos that never came; and the shard's figure of how late
// its rooms answer moves.
#include <algorithm>
#include <iterator>
#include <vector>

#include "server/relay.h"
#include "server/relay_whole.h"

namespace
{

// A connection that is closing gets this long for its last write.
constexpr auto closingWriteTime = std::chrono::seconds(2);

} // namespace

void timeAnswer(Shard &shard, SteadyClock::duration took)
{
    const auto now = shard.now();
    if (now - shard.answersSince >= std::chrono::seconds(1)) closeAnswerSecond(shard);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
    shard.answers[std::clamp<long long>(ms, 0, Shard::answerBuckets - 1)] += 1;
    shard.answerCount += 1;
}

void closeAnswerSecond(Shard &shard)
{
    // Too few answers say little; a quiet second lets the figure decay.
    constexpr uint32_t fewest = 20;
    double p99 = 0;
    if (shard.answerCount >= fewest) {
        const uint32_t within = shard.answerCount - shard.answerCount / 100;
        uint32_t seen = 0;
        for (int bucket = 0; bucket < Shard::answerBuckets; ++bucket) {
            seen += shard.answers[bucket];
            if (seen >= within) {
                p99 = bucket + 1;
                break;
            }
        }
    }
    shard.answerMilliseconds = std::max(p99, shard.answerMilliseconds * 0.5);
    std::fill(std::begin(shard.answers), std::end(shard.answers), 0u);
    shard.answerCount = 0;
    shard.answersSince = shard.now();
}

void relayTick(Shard &shard)
{
    const auto now = shard.now();
    if (now - shard.answersSince >= std::chrono::seconds(1)) closeAnswerSecond(shard);
    std::vector<RoomPtr> rooms;
    for (const auto &[code, room] : shard.rooms)
        rooms.push_back(room);
    for (const RoomPtr &room : rooms) {
        if (room->ended) continue;
        const int acting = room->actingSeat;
        const bool standIn = room->standIn;
        setActingSeat(*room);
        if (room->actingSeat != acting || room->standIn != standIn || room->stateDirty)
            tellSeats(*room, roomState(*room));
        if (room->wholeFor != 0 && !room->wholeStarted &&
            now - room->wholeAskedAt >= wholeAskedAgain)
            askForWhole(*room, room->wholeFor);
    }
    std::vector<ConnectionPtr> all;
    for (const auto &[id, connection] : shard.connections)
        all.push_back(connection);
    for (const ConnectionPtr &connection : all) {
        if (connection->gone) continue;
        if (connection->writing &&
            now - connection->writingSince >=
                (connection->closing ? std::chrono::seconds(closingWriteTime)
                                     : std::chrono::seconds(shard.settings.writeSeconds))) {
            logRefusal(shard, "a write did not finish",
                       connection->room ? connection->room->serial : 0, connection->peer);
            if (connection->abandon) connection->abandon();
            continue;
        }
        if (!connection->greeted && !connection->closing &&
            now - connection->openedAt >= std::chrono::seconds(shard.settings.helloSeconds)) {
            logRefusal(shard, "no hello (4408)", 0, connection->peer);
            closeConnection(connection, closeTooSlow, "no hello");
        }
    }
}
