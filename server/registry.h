// SPDX-License-Identifier: GPL-3.0-or-later
// The registry of rooms: what is server-wide and changes, read and changed
// only here, each operation under the registry's lock, taken by itself, so
// that no check and the change it allows are made under separate locks.
// The listener alone lists rooms (see server.h); a shard takes its own out
// when they end.
#pragma once

#include <string>

#include "server/server.h"

// A room with the code is listed.
bool roomListed(Registry &registry, const std::string &code);
// The shard of the room with the code, else the one a new room would go
// to, else (every shard lags) the first. There is at least one shard.
Shard &shardFor(Registry &registry, const std::string &code);
// The shard a new room goes to: of those whose loop keeps up and whose
// rooms answer moves in time, the one with the fewest rooms; null when
// every one lags.
Shard *roomShard(Registry &registry);
// Why no new room may be made for the address now ("full", "behind",
// "address"); empty when one may.
std::string roomRefusal(Registry &registry, const Settings &settings, const std::string &address);
// At once: why the room with the code may not be made for the maker
// ("exists", or as roomRefusal), or empty, and then the room is made for
// the shard it goes to, given the next serial number and listed.
std::string listNewRoom(Registry &registry, const Settings &settings, const std::string &code,
                        const std::string &maker, RoomPtr &room);
// A room taken over from a server before this one, listed on its shard;
// false (and not listed) when a room with its code already is.
bool listAdoptedRoom(Registry &registry, const RoomPtr &room);
// The room is no longer listed (it could not be started), when it is the
// one listed for its code.
void unlistRoom(Registry &registry, const RoomPtr &room);
// The room ended: remembered as ended, and no longer listed.
void unlistEndedRoom(Registry &registry, const RoomPtr &room, const std::string &why);
// A room that ended lately, by code, and why: a seat that comes back to
// one is told, as the seats that were there were.
void rememberEndedRoom(Registry &registry, const std::string &code, const std::string &why);
// Why the room with the code ended lately; empty when it did not.
std::string endedRoomWhy(Registry &registry, const std::string &code);
// The next serial number is at least this from now on; and what it is.
void raiseNextSerial(Registry &registry, int atLeast);
int nextSerial(Registry &registry);
