// SPDX-License-Identifier: GPL-3.0-or-later
// The acting seat's pointer moves, held for the room's next frame. A room
// shows where the pointer is at most once a frame, so a move that comes
// before its next frame is due would only wake it for nothing: the server
// keeps the newest such move and hands it over when the frame is due. Every
// other input to the room (keys, presses, releases) goes at once, after the
// move held, so that a click is taken where the hand was. Runs on the
// room's shard, as the relay does; relies on the records of server.h.
#pragma once

#include <chrono>

#include "server/server.h"

// A room puts out a frame at most this often (the room program's pacing);
// a move it is handed sooner waits in the room for the frame.
constexpr auto roomFrameInterval = std::chrono::milliseconds(16);
// A move held is handed this long before the room's next frame is due, so
// that the room has taken it when it draws, on a busy machine too: a room
// that draws on its own (an animation) draws at its time, and a move
// handed after it would wait for the frame after.
constexpr auto moveLead = std::chrono::milliseconds(4);

// A move of the acting seat: handed to the room now when its next frame is
// nearly due, else held (the newest in place of the one held before) until
// it is.
void moveArrived(const RoomPtr &room, int x, int y);
// The room put out a frame (a picture, the pointer, the palette, the
// console, the keys): its next one is due a frame interval after it.
void roomFramed(Room &room);
// Before any other input to the room: the move held goes first.
void handHeldMove(Room &room);
// The time of the move held has come (the timer's work, and a test's):
// handed when its frame is nearly due by the server's clock.
void heldMoveDue(Room &room);
