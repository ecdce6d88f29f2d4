// SPDX-License-Identifier: GPL-3.0-or-later
// What the room backend's files share. The program never includes this
// header.
#pragma once

#include <cstdint>

// Microseconds of the steady clock.
uint64_t roomMicroseconds();
// Before the program starts: the link to the server on that descriptor
// (-1: none; with no listening socket either, the room plays to nobody),
// the listening socket where later servers connect (-1: none, the room ends
// with its first server), the seconds a room with a listening socket and no
// server waits for one before it ends, and the game's record followed to
// tell the server who may act.
void roomStartBackend(int linkDescriptor, int listenDescriptor = -1, int idleSeconds = 300);
