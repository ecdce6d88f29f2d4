// SPDX-License-Identifier: GPL-3.0-or-later
// The link between a room process and the server that holds it: one
// AF_UNIX SOCK_SEQPACKET socket, so every send is one whole message and
// the kernel keeps their order and bounds. The first byte of a message says
// what it is. Numbers are little-endian. docs/protocol.md describes the
// messages that go on to the browsers.
//
// A room outlives its server. The server that starts it hands it the first
// link on roomLinkDescriptor; the room also listens on a socket of its own
// (--listen PATH, in its folder), where the next server connects when this
// one is gone. A room with no server keeps its game where it is and ends by
// itself after its idle time; a new link replaces the one before.
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <string>

// The descriptor on which a room finds its link when the server starts it.
constexpr int roomLinkDescriptor = 3;
// No message on the link is longer (a whole picture compresses far below).
constexpr size_t roomLinkLargest = 1 << 20;
// No message from the server to a room is longer (a press or a release).
constexpr size_t roomLinkLargestIn = 6;

// Each end of a link holds a few whole pictures in the kernel, so that a
// burst of frames does not block the room or the server.
inline void sizeLinkBuffers(int end)
{
    const int bytes = 4 << 20;
    setsockopt(end, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
    setsockopt(end, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

// The version of these messages. A room says it first on every link, so a
// server knows what each room it adopts speaks; messages are only ever
// added, so a server takes every room of this version or below.
constexpr uint8_t roomLinkVersion = 1;

// ---- Room to server ------------------------------------------------------

// 'H' + link version (u8) + the room program's version, as text: the first
// message on every link.
constexpr char linkHello = 'H';
// 'B' + a picture message: for every seat that has its whole picture.
constexpr char linkBroadcast = 'B';
// 'T' + connection (u32) + a picture message: for that connection alone.
constexpr char linkTargeted = 'T';
// 'L' + connection (u32): that connection now has the whole picture and
// takes the broadcasts from here on.
constexpr char linkLive = 'L';
// 'A' + who (u8: actorHost, actorHuman, actorComputer) + player (u8 1..4)
// + a game on (u8 0 / 1): who may act now, from the game's own record.
constexpr char linkActor = 'A';
// 'N' + players (u8 2..4): how many players entered the game now laid
// out; a seat whose player is beyond them watches that game.
constexpr char linkEntered = 'N';
// 'E' + status (u8): the room's program ends with that status; the link
// closes next.
constexpr char linkEnds = 'E';
enum RoomActor : uint8_t { actorHost = 0, actorHuman = 1, actorComputer = 2 };

// ---- Server to room ------------------------------------------------------

// 'K' + code (u8) + scan code (u8): a key; code 0 with a scan code is an
// extended key.
constexpr char linkKey = 'K';
// 'M' + x (u16) + y (u16): the pointer moved.
constexpr char linkMove = 'M';
// 'D' / 'U' + buttons (u8, bit 0 left, 1 right, 2 middle) + x + y (u16):
// buttons pressed or released there.
constexpr char linkPress = 'D';
constexpr char linkRelease = 'U';
// 'F' + connection (u32): send that connection the whole picture, then 'L'.
constexpr char linkWhole = 'F';

// ---- The picture messages, as the browsers get them ------------------------

enum PictureMessage : uint8_t {
    // zlib stream of rectangles: x, y, width, height (u16 each), then
    // width * height palette entries 0..15, one a byte, row by row.
    pictureFrame = 1,
    // The 16 palette entries' colours, red, green, blue 0..255 each.
    picturePalette = 2,
    // Pointer x, y (u16), shown (u8).
    picturePointer = 3,
    // Frequency in Hz (u16); 0 stops the tone.
    pictureTone = 4,
    // The text console's rows, UTF-8, ended by line feeds.
    pictureConsole = 5,
    // The graphics screen shown (1) or the text console (0).
    pictureDisplay = 6,
    // The keys the program offers for fingers: the longest name it takes
    // now (u8, 0: none), the name's number (u8, one more for each name that
    // begins), then its letters, one byte each.
    pictureKeys = 7,
};

inline void linkPutU16(std::string &out, unsigned value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

inline void linkPutU32(std::string &out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

inline unsigned linkU16(const uint8_t *at)
{
    return at[0] | (at[1] << 8);
}

inline uint32_t linkU32(const uint8_t *at)
{
    return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<uint32_t>(at[3]) << 24);
}
