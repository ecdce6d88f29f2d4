// The rooms' processes: starting one korvelin-room for a room, reading its
// link, ending it and waiting for its process, and ending rooms nobody
// sits in.
#pragma once

#include <string>

#include "server/server.h"

// A new room with the code, its process started; null when it could not be.
RoomPtr startRoom(Server &server, const std::string &code);
// The room's process is waited for, its seats told and closed.
void endRoom(const RoomPtr &room);
// Once a second from now on: a room empty for the idle time is ended.
void sweepRooms(Server &server);
// The server stops: every room is told to end and waited for.
void stopRooms(Server &server);
