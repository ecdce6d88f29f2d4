// SPDX-License-Identifier: GPL-3.0-or-later
// The rooms' processes: starting one korvelin-room for a room, adopting the
// rooms an earlier server left running, reading their links, ending them
// and waiting for their processes without blocking, and ending rooms nobody
// sits in.
#pragma once

#include <string>

#include "server/server.h"

// The server's rooms' folder in the play folder, made when missing; false
// when it cannot be. Before adoptRooms and startRoom.
bool openRoomsFolder(const Settings &settings, ServerFiles &files);
// The rooms' folder becomes this server's for as long as it runs: an
// exclusive lock on it, taken before any room is adopted. False when
// another server (on another address, the same port and play folder)
// holds it.
bool lockRoomsFolder(const Settings &settings, ServerFiles &files);
// False when the play folder's path leaves a room's socket no room.
bool roomsFolderFits(const Settings &settings);
// Once the server listens, before the shards' threads start: every room
// left running in the rooms' folder is taken over by one of the shards;
// the leftovers of rooms whose process is gone are removed.
void adoptRooms(Listener &listener);
// On the listener's thread: the new room that listNewRoom made and listed,
// its process started and the room handed to its shard; its host's seat
// token, or empty (and the room no longer listed) when it could not be
// started.
std::string startRoom(const RoomPtr &room);
// The room's seats (tokens, who plays whom) changed: its room file keeps
// them for a server after this one.
void keepRoomFile(const Room &room);
// Once a second from now on: a room empty for the idle time is ended.
void sweepRooms(Shard &shard);
// The server stops: the rooms go on. Their seats are closed with "the
// server is restarting", their links let go, and a server after this one
// takes them over.
void stopRooms(Shard &shard);
