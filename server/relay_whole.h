// SPDX-License-Identifier: GPL-3.0-or-later
// The whole picture a room makes for the connections that come in: one at
// a time, however many come in at once, shared by those who come while it
// has not begun. Between relay.cpp, relay_whole.cpp and relay_tick.cpp.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "server/server.h"

// A whole picture asked of a room and not begun by then is asked again (the
// input may not have reached a busy process).
constexpr auto wholeAskedAgain = std::chrono::seconds(5);

void askForWhole(Room &room, uint32_t id);
// The connection is given the whole picture: the one being made when it
// has not begun, else the next one.
void wantWhole(Room &room, uint32_t id);
// A part of the whole picture being made, or its end: for the connection
// it was asked for and every one that takes the same answer.
void wholeMessage(const RoomPtr &room, const uint8_t *data, size_t size);
