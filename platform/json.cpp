// SPDX-License-Identifier: GPL-3.0-or-later
// JSON strings for the twin's trace and record lines: quotes and
// backslashes escaped, every other byte outside 32..126 as \u00XX, so that
// a line stays one line of plain ASCII whatever the program wrote.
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
