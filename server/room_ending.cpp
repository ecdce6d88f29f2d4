// SPDX-License-Identifier: GPL-3.0-or-later
// Ending rooms: a room that has ended leaves the registry (remembered a
// while for the seats that come back), the sweep ends rooms nobody sits
// in, and a server that stops lets its rooms go on for the next one.
#include <memory>
#include <vector>

#include "server/registry.h"
#include "server/relay.h"
#include "server/room_process.h"
#include "server/rooms.h"

void finishRoom(const RoomPtr &room, int status, bool statusKnown)
{
    if (room->ended) return;
    room->ended = true;
    room->endTimer.cancel();
    ErrorCode ignored;
    room->exitWatch.close(ignored);
    std::string why = room->endWhy;
    if (why == "exit" && (!statusKnown || status >= 128)) why = "died";
    logLine("room " + std::to_string(room->serial) + " ended (" + why + ", status " +
            (statusKnown ? std::to_string(status) : std::string("unknown")) + ")");
    tellEnd(*room, why, status);
    closeLink(room);
    removeRoomFolder(room->folder);
    // A room ended before it was taken over has no code here.
    if (room->code.empty()) return;
    room->shard.rooms.erase(room->code);
    unlistEndedRoom(*room->shard.registry, room, why);
}

void sweepRooms(Shard &shard)
{
    auto now = shard.now();
    for (auto &[code, room] : shard.rooms) {
        if (!room->connections.empty() || room->endWhy == "idle") continue;
        // A room nobody ever joined ends sooner than one its players left.
        const int seconds =
            room->joined ? shard.settings.idleSeconds : shard.settings.unjoinedSeconds;
        if (now - room->emptySince >= std::chrono::seconds(seconds)) {
            room->endWhy = "idle";
            escalate(room, 0);
        }
    }
    shard.sweepTimer.expires_after(std::chrono::seconds(1));
    shard.sweepTimer.async_wait([&shard](ErrorCode error) {
        if (!error) sweepRooms(shard);
    });
}

void stopRooms(Shard &shard)
{
    shard.sweepTimer.cancel();
    for (auto &[code, room] : shard.rooms) {
        std::vector<ConnectionPtr> connections;
        for (auto &[id, connection] : room->connections)
            connections.push_back(connection);
        for (const ConnectionPtr &connection : connections)
            closeConnection(connection, closeServerRestarting, "server restarting");
        room->endTimer.cancel();
        closeLink(room);
        ErrorCode ignored;
        room->exitWatch.close(ignored);
    }
}
