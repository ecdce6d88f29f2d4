// SPDX-License-Identifier: GPL-3.0-or-later
// What the rooms' own files share: a room's process, its folder and
// file, its link and its end, as rooms.cpp, room_exit.cpp, room_file.cpp,
// room_link.cpp and room_ending.cpp see them. The rest of the server uses
// rooms.h.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "server/server.h"

namespace fs = std::filesystem;

// A room told to end has this long before it is told again, and as long
// again before it is killed; a room whose link has closed, as long to end.
constexpr auto endGrace = std::chrono::seconds(3);

// The names in a room's folder.
constexpr char linkName[] = "link";
// The room file: the code, the serial, the seats' tokens, whether anybody
// joined, who plays whom. Its name is the one servers before this one gave
// it, so that their rooms are still taken over.
constexpr char roomFileName[] = "seats";

// ---- The process's end (room_exit.cpp)

// The room's process has ended: its status when it was a child of this
// server, else what it said before it ended.
void processEnded(const RoomPtr &room);
bool processGone(const Room &room);
void watchForEnd(const RoomPtr &room, pid_t pid);
// SIGTERM now; SIGTERM again and then SIGKILL if the room is still there
// after its grace. The loop never waits for a process.
void escalate(const RoomPtr &room, int step);

// ---- The room's folder and its room file (room_file.cpp)

std::string roomFolderOf(const Shard &shard, int serial);
// A file of the room's folder replaced whole, for its owner alone.
bool writeWhole(const std::string &path, const std::string &text);
std::string roomFileText(const Room &room);
// The text of one of the server's own small files in the rooms' folder;
// empty when it is not one.
std::string smallFileText(const std::string &path);
// The room file into the room; false unless it is exactly one that
// roomFileText wrote for this room.
bool readRoomFile(const std::string &path, Room &room, const std::string &codeKey);
void removeRoomFolder(const std::string &folder);
// The next serial number, kept beside the rooms.
void keepNextSerial(const ServerFiles &files, int next);

// ---- The link (room_link.cpp)

void closeLink(const RoomPtr &room);
void readRoom(const RoomPtr &room);
// The room's input goes on its link.
void linkInput(const RoomPtr &room);
bool assignLink(Room &room, int descriptor);

// ---- Ending (room_ending.cpp)

void finishRoom(const RoomPtr &room, int status, bool statusKnown);
