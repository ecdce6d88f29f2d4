// SPDX-License-Identifier: GPL-3.0-or-later
// The registry of rooms (see registry.h): each operation takes the lock
// itself; the helpers in the unnamed namespace are called with it held.
#include "server/registry.h"

#include "server/limits.h"
#include "server/load.h"

namespace
{

// A room that ended is remembered for this long, for the seats coming back.
constexpr auto endedRemembered = std::chrono::minutes(10);
// Checked after the expired entries are swept, so the map never grows past this many.
constexpr size_t mostEndedRemembered = 4096;

void rememberEnded(Registry &registry, const std::string &code, const std::string &why)
{
    auto now = SteadyClock::now();
    auto &ended = registry.endedRooms;
    // The sweep runs only here, when another ending is recorded; erase returns the next entry, so
    // the loop goes on from a valid iterator.
    for (auto at = ended.begin(); at != ended.end();)
        at = now - at->second.second >= endedRemembered ? ended.erase(at) : ++at;
    // When 4096 recent endings remain, all are forgotten at once, and endedRoomWhy then answers ""
    // for them.
    if (ended.size() >= mostEndedRemembered) ended.clear();
    ended[code] = {why, now};
}

// Picks the shard with the fewest listed rooms among those that keep up, or null when none does.
// Counts come from the registry's map, so the caller must hold the lock.
Shard *leastLoaded(const Registry &registry)
{
    Shard *best = nullptr;
    size_t fewest = 0;
    for (Shard *shard : registry.shards) {
        if (shard->lagMilliseconds > shard->settings.mostLagMilliseconds) continue;
        if (shard->answerMilliseconds > shard->settings.mostAnswerMilliseconds) continue;
        if (shardSaturated(*shard)) continue;
        size_t count = 0;
        for (const auto &[code, listed] : registry.rooms)
            if (listed.shard == shard) count += 1;
        // Strictly fewer, so a tie goes to the earlier shard: with counts 3, 2, 2 the second is
        // taken.
        if (!best || count < fewest) {
            best = shard;
            fewest = count;
        }
    }
    return best;
}

// Why not, as roomRefusal; else *shard is where the room goes.
std::string refusalOf(const Registry &registry, const Settings &settings,
                      const std::string &address, Shard **shard)
{
    // The order decides the answer: a client at its own limit still hears "full" or "behind"
    // first, which answerRequest turns into 503 where "address" gives 429.
    const auto &rooms = registry.rooms;
    if (rooms.size() >= settings.mostRooms) return "full";
    Shard *keepsUp = leastLoaded(registry);
    if (!keepsUp) return "behind";
    size_t fromAddress = 0;
    const std::string key = limitKey(address);
    for (const auto &[code, listed] : rooms)
        if (limitKey(listed.room->maker) == key) fromAddress += 1;
    // With a limit of 3, a client with two rooms listed may make a third, and is refused the
    // fourth.
    if (fromAddress >= settings.mostRoomsPerAddress) return "address";
    *shard = keepsUp;
    return "";
}

} // namespace

bool roomListed(Registry &registry, const std::string &code)
{
    std::lock_guard lock(registry.mutex);
    return registry.rooms.count(code) != 0;
}

Shard &shardFor(Registry &registry, const std::string &code)
{
    std::lock_guard lock(registry.mutex);
    auto listed = registry.rooms.find(code);
    if (listed != registry.rooms.end()) return *listed->second.shard;
    Shard *least = leastLoaded(registry);
    // With every shard behind, the first one serves; the list must therefore not be empty, and
    // main fills it before it accepts.
    return least ? *least : *registry.shards.front();
}

Shard *roomShard(Registry &registry)
{
    std::lock_guard lock(registry.mutex);
    return leastLoaded(registry);
}

// The answer may be out of date once the lock is released; listNewRoom checks again for itself.
std::string roomRefusal(Registry &registry, const Settings &settings, const std::string &address)
{
    std::lock_guard lock(registry.mutex);
    Shard *shard = nullptr;
    return refusalOf(registry, settings, address, &shard);
}

std::string listNewRoom(Registry &registry, const Settings &settings, const std::string &code,
                        const std::string &maker, RoomPtr &room)
{
    // Held from the check to the listing, so two requests with one code cannot both make the room,
    // nor two share the last free place.
    std::lock_guard lock(registry.mutex);
    if (registry.rooms.count(code) != 0) return "exists";
    Shard *shard = nullptr;
    const std::string why = refusalOf(registry, settings, maker, &shard);
    if (!why.empty()) return why;
    // Made here but touched by no thread but this one until its shard is
    // handed it; its maker is set before it is listed.
    room = std::make_shared<Room>(*shard, shard->io);
    room->code = code;
    room->maker = maker;
    room->serial = registry.nextRoomSerial++;
    registry.rooms[code] = {shard, room};
    return "";
}

bool listAdoptedRoom(Registry &registry, const RoomPtr &room)
{
    std::lock_guard lock(registry.mutex);
    // emplace leaves a room already listed under the code in place and gives false. No limit is
    // checked here.
    return registry.rooms.emplace(room->code, Listed{&room->shard, room}).second;
}

void unlistRoom(Registry &registry, const RoomPtr &room)
{
    std::lock_guard lock(registry.mutex);
    auto listed = registry.rooms.find(room->code);
    // The code alone is not enough: a late call for an old room must not remove another listed
    // since under the same code.
    if (listed != registry.rooms.end() && listed->second.room == room) registry.rooms.erase(listed);
}

void unlistEndedRoom(Registry &registry, const RoomPtr &room, const std::string &why)
{
    std::lock_guard lock(registry.mutex);
    // Remembered and unlisted under one lock, so no caller finds the code neither listed nor
    // ended.
    rememberEnded(registry, room->code, why);
    auto listed = registry.rooms.find(room->code);
    if (listed != registry.rooms.end() && listed->second.room == room) registry.rooms.erase(listed);
}

void rememberEndedRoom(Registry &registry, const std::string &code, const std::string &why)
{
    std::lock_guard lock(registry.mutex);
    rememberEnded(registry, code, why);
}

std::string endedRoomWhy(Registry &registry, const std::string &code)
{
    std::lock_guard lock(registry.mutex);
    auto ended = registry.endedRooms.find(code);
    return ended != registry.endedRooms.end() ? ended->second.first : "";
}

void raiseNextSerial(Registry &registry, int atLeast)
{
    std::lock_guard lock(registry.mutex);
    // Only ever raised: from 5, a call with 9 gives 9 and one with 3 leaves 5.
    if (atLeast > registry.nextRoomSerial) registry.nextRoomSerial = atLeast;
}

int nextSerial(Registry &registry)
{
    std::lock_guard lock(registry.mutex);
    // Reads the next serial without using it up.
    return registry.nextRoomSerial;
}
