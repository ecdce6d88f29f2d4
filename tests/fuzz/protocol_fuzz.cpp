// SPDX-License-Identifier: GPL-3.0-or-later
// A browser's message to the server: either one well-formed message, read
// whole and every field in its range, or a clean refusal. What is accepted
// is spelled again from its fields and must give the same bytes, so that
// nothing the parser let through was read loosely.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "server/protocol.h"

namespace
{

std::string spelled(const BrowserMessage &m)
{
    std::string out(1, static_cast<char>(m.kind));
    auto point = [&out, &m] {
        out += static_cast<char>(m.x & 0xFF);
        out += static_cast<char>(m.x >> 8);
        out += static_cast<char>(m.y & 0xFF);
        out += static_cast<char>(m.y >> 8);
    };
    switch (m.kind) {
    case BrowserKind::hello: out += m.token; break;
    case BrowserKind::key:
        out += static_cast<char>(m.code);
        out += static_cast<char>(m.scanCode);
        break;
    case BrowserKind::move: point(); break;
    case BrowserKind::press:
    case BrowserKind::release:
        out += static_cast<char>(m.buttons);
        point();
        break;
    case BrowserKind::seats:
        for (int seat : m.playerSeats)
            out += static_cast<char>(seat);
        break;
    }
    return out;
}

void require(bool condition)
{
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    BrowserMessage message;
    if (!parseBrowserMessage(data, size, message)) return 0;
    require(size <= browserLargest);
    require(message.x >= 0 && message.x < 640 && message.y >= 0 && message.y < 480);
    require(message.token.empty() || isSecret(message.token));
    require(spelled(message) == std::string(reinterpret_cast<const char *>(data), size));
    return 0;
}
