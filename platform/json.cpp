// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/json.h"

#include <cstdio>

// Builds the string byte by byte, so that the result is plain ASCII whatever bytes come in.
std::string jsonText(const std::string &text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}
