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

void timeAnswer(Server &server, SteadyClock::duration took)
{
    const auto now = server.now();
    if (now - server.answersSince >= std::chrono::seconds(1)) closeAnswerSecond(server);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
    server.answers[std::clamp<long long>(ms, 0, Server::answerBuckets - 1)] += 1;
    server.answerCount += 1;
}

void closeAnswerSecond(Server &server)
{
    // Too few answers say little; a quiet second lets the figure decay.
    constexpr uint32_t fewest = 20;
    double p99 = 0;
    if (server.answerCount >= fewest) {
        const uint32_t within = server.answerCount - server.answerCount / 100;
        uint32_t seen = 0;
        for (int bucket = 0; bucket < Server::answerBuckets; ++bucket) {
            seen += server.answers[bucket];
            if (seen >= within) {
                p99 = bucket + 1;
                break;
            }
        }
    }
    server.answerMilliseconds = std::max(p99, server.answerMilliseconds * 0.5);
    std::fill(std::begin(server.answers), std::end(server.answers), 0u);
    server.answerCount = 0;
    server.answersSince = server.now();
}

void relayTick(Server &server)
{
    const auto now = server.now();
    if (now - server.answersSince >= std::chrono::seconds(1)) closeAnswerSecond(server);
    std::vector<RoomPtr> rooms;
    for (const auto &[code, room] : server.rooms)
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
    for (const auto &[id, connection] : server.connections)
        all.push_back(connection);
    for (const ConnectionPtr &connection : all) {
        if (connection->gone) continue;
        if (connection->writing &&
            now - connection->writingSince >=
                (connection->closing ? std::chrono::seconds(closingWriteTime)
                                     : std::chrono::seconds(server.settings.writeSeconds))) {
            logRefusal(server, "a write did not finish",
                       connection->room ? connection->room->serial : 0, connection->peer);
            if (connection->abandon) connection->abandon();
            continue;
        }
        if (!connection->greeted && !connection->closing &&
            now - connection->openedAt >= std::chrono::seconds(server.settings.helloSeconds)) {
            logRefusal(server, "no hello (4408)", 0, connection->peer);
            closeConnection(connection, closeTooSlow, "no hello");
        }
    }
}
