// SPDX-License-Identifier: GPL-3.0-or-later
// Ending rooms: a room that has ended leaves the registry (remembered a
// while for the seats that come back), the sweep ends rooms nobody sits
// in, and a server that stops lets its rooms go on for the next one.
#include <memory>
#include <vector>

#include "server/relay.h"
#include "server/room_process.h"
#include "server/rooms.h"

namespace
{

// A room that ended is remembered for this long, for the seats coming back.
constexpr auto endedRemembered = std::chrono::minutes(10);
constexpr size_t mostEndedRemembered = 4096;

} // namespace

// The registry is locked.
void rememberEnded(Registry &registry, const std::string &code, const std::string &why)
{
    auto now = SteadyClock::now();
    auto &ended = registry.endedRooms;
    for (auto at = ended.begin(); at != ended.end();)
        at = now - at->second.second >= endedRemembered ? ended.erase(at) : ++at;
    if (ended.size() >= mostEndedRemembered) ended.clear();
    ended[code] = {why, now};
}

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
    room->server.rooms.erase(room->code);
    Registry &registry = *room->server.registry;
    std::lock_guard lock(registry.mutex);
    rememberEnded(registry, room->code, why);
    auto listed = registry.rooms.find(room->code);
    if (listed != registry.rooms.end() && listed->second.room == room) registry.rooms.erase(listed);
}

void sweepRooms(Server &server)
{
    auto now = server.now();
    for (auto &[code, room] : server.rooms) {
        if (!room->connections.empty() || room->endWhy == "idle") continue;
        // A room nobody ever joined ends sooner than one its players left.
        const int seconds =
            room->joined ? server.settings.idleSeconds : server.settings.unjoinedSeconds;
        if (now - room->emptySince >= std::chrono::seconds(seconds)) {
            room->endWhy = "idle";
            escalate(room, 0);
        }
    }
    server.sweepTimer.expires_after(std::chrono::seconds(1));
    server.sweepTimer.async_wait([&server](ErrorCode error) {
        if (!error) sweepRooms(server);
    });
}

void stopRooms(Server &server)
{
    server.sweepTimer.cancel();
    for (auto &[code, room] : server.rooms) {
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
