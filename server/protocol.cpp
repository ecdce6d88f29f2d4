// SPDX-License-Identifier: GPL-3.0-or-later
// The check of every message a browser sends, byte for byte, before the
// server acts on it: its kind, its exact length, every field in range
// (points on the 640 x 480 screen, the buttons, the seats, a token of hex
// digits). Whatever does not pass is refused whole.
#include "server/protocol.h"

namespace
{

// Low byte first: 0x2C then 0x01 gives 44 + 256 = 300. There is no bounds check here, so callers
// settle the length before calling.
unsigned u16(const uint8_t *at)
{
    return at[0] | (at[1] << 8);
}

// Both values come from unsigned pairs and can't be negative, so only the upper bounds are tested:
// 639, 479 is the last point accepted.
bool readPoint(const uint8_t *at, BrowserMessage &message)
{
    message.x = static_cast<int>(u16(at));
    message.y = static_cast<int>(u16(at + 2));
    return message.x < 640 && message.y < 480;
}

} // namespace

// Upper-case hex digits are refused, so a code has just one accepted spelling.
bool isSecret(const std::string &text)
{
    if (text.size() != secretDigits) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool parseBrowserMessage(const uint8_t *data, size_t size, BrowserMessage &message)
{
    if (size == 0 || size > browserLargest) return false;
    message = BrowserMessage{};
    const uint8_t *body = data + 1;
    const size_t length = size - 1;
    switch (data[0]) {
    case static_cast<uint8_t>(BrowserKind::hello):
        message.kind = BrowserKind::hello;
        if (length == 0) return true;
        message.token.assign(reinterpret_cast<const char *>(body), length);
        return isSecret(message.token);
    case static_cast<uint8_t>(BrowserKind::key):
        message.kind = BrowserKind::key;
        if (length != 2) return false;
        message.code = body[0];
        message.scanCode = body[1];
        // A plain key has no scan code; an extended key is 0 and one.
        return (message.code != 0) != (message.scanCode != 0);
    case static_cast<uint8_t>(BrowserKind::move):
        message.kind = BrowserKind::move;
        return length == 4 && readPoint(body, message);
    case static_cast<uint8_t>(BrowserKind::press):
    case static_cast<uint8_t>(BrowserKind::release):
        message.kind = static_cast<BrowserKind>(data[0]);
        if (length != 5) return false;
        message.buttons = body[0];
        return message.buttons >= 1 && message.buttons <= 7 && readPoint(body + 1, message);
    case static_cast<uint8_t>(BrowserKind::seats): {
        message.kind = BrowserKind::seats;
        if (length != mostSeats) return false;
        bool used[mostSeats + 1] = {};
        for (int p = 0; p < mostSeats; ++p) {
            int seat = body[p];
            if (seat > mostSeats) return false;
            // A seat plays one player at most.
            if (seat != 0 && used[seat]) return false;
            used[seat] = true;
            message.playerSeats[p] = seat;
        }
        return true;
    }
    case static_cast<uint8_t>(BrowserKind::ping):
        message.kind = BrowserKind::ping;
        return length == 0;
    default: return false;
    }
}
