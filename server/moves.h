// SPDX-License-Identifier: GPL-3.0-or-later
// The acting seat's pointer moves, held while the room is busy with the
// last one. A room that has not yet drawn the move it was handed cannot
// show a newer one sooner: a move that comes meanwhile would only wake it
// for nothing. The server keeps the newest such move and hands it over once
// the room has drawn (it put out a frame), or a frame interval after the
// last move when it draws none (its pointer hidden, or where it was).
// Every other input to the room (keys, presses, releases) goes at once,
// after the move held, so that a click is taken where the hand was. Runs on
// the room's shard, as the relay does; relies on the records of server.h.
#pragma once

#include <chrono>

#include "server/server.h"

// A room puts out a frame at most this often (the room program's pacing,
// but for a frame before a long wait): a room that draws no frame in that
// time after a move is not waited for longer.
constexpr auto roomFrameInterval = std::chrono::milliseconds(16);

// A move of the acting seat: handed to the room now when it has drawn
// since the last move it was handed, else held (the newest in place of
// the one held before) until it has.
void moveArrived(const RoomPtr &room, int x, int y);
// The room put out a frame (a picture, the pointer, the palette, the
// console, the keys): it is ready for the move held.
void roomFramed(Room &room);
// Before any other input to the room: the move held goes first.
void handHeldMove(Room &room);
// The time of the move held has come (the timer's work, and a test's):
// handed when the room has drawn, or a frame interval has gone, by the
// server's clock.
void heldMoveDue(Room &room);
