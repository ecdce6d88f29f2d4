// SPDX-License-Identifier: GPL-3.0-or-later
// What a browser may say to the server, and what the server accepts of it:
// every message is checked here before anything acts on it. A message that
// is not exactly one of these is refused, and its connection is closed.
// docs/protocol.md describes the messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The longest message a browser may send.
constexpr size_t browserLargest = 64;
// Room codes and seat tokens: 128 bits, as 32 lower-case hexadecimal digits.
constexpr size_t secretDigits = 32;
constexpr int mostSeats = 4;

enum class BrowserKind : uint8_t {
    hello = 1,   // + a seat token, or nothing for a new seat
    key = 2,     // + code, scan code
    move = 3,    // + x, y (u16)
    press = 4,   // + buttons, x, y
    release = 5, // + buttons, x, y
    seats = 6,   // + the seat of each player 1..4 (0: none); the host's alone
    ping = 7,    // nothing: answered with a pong, so the page knows its link lives
};

// The server's answer to a ping, one byte: a binary message of its own
// kind, after those of the picture (platform/room/link.h).
constexpr uint8_t pongMessage = 8;

struct BrowserMessage {
    BrowserKind kind = BrowserKind::hello;
    std::string token; // hello: empty for a new seat
    int code = 0, scanCode = 0;
    int x = 0, y = 0;
    int buttons = 0;
    int playerSeats[mostSeats] = {};
};

// True when the bytes are one well-formed message, then read into message.
bool parseBrowserMessage(const uint8_t *data, size_t size, BrowserMessage &message);
// True when the text is a room code or a seat token in its one spelling.
bool isSecret(const std::string &text);
