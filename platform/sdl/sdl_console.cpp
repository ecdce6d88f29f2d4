// SPDX-License-Identifier: GPL-3.0-or-later
// The text console is the terminal the game was started from: with ANSI
// escapes when standard output is a terminal, as plain lines otherwise.
#include "platform/sdl/sdl_backend.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "platform/backend.h"

namespace
{

constexpr int consoleRows = 25;

// What the console remembers between calls, for both kinds of output. Rows and columns count from
// 1, so 0 in lowestRow or lineRow means nothing is written or no line is open.
struct Terminal {
    bool checked = false;
    bool ansi = false;
    int lowestRow = 0; // the lowest row written, where the shell goes on
    // Plain lines: the row being written and the column after its text.
    int lineRow = 0;
    // The column where the next text would land; 1 on a fresh line.
    int lineEnd = 1;
};
Terminal terminal;

bool ansiTerminal()
{
    // isatty is asked once and the answer kept, so the output never changes style midway.
    if (!terminal.checked) {
        terminal.ansi = isatty(STDOUT_FILENO) != 0;
        terminal.checked = true;
    }
    return terminal.ansi;
}

void put(const std::string &text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

std::string cursorTo(int column, int row)
{
    // The escape takes the row before the column, the reverse of the parameters.
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// Colour 0..15 of the PC (blue is 1, red 4), +16 blinking.
std::string colourEscape(int colour)
{
    // The PC and ANSI swap the red and blue bits: colour 12 has bit 8, so base 90, and 12 & 7 = 4
    // gives 1, hence 91, bright red. The leading 0 clears an earlier blink.
    static const int ansiOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    int base = (colour & 8) != 0 ? 90 : 30;
    std::string escape = "\x1b[0;" + std::to_string(base + ansiOrder[colour & 7]);
    if ((colour & 16) != 0) escape += ";5";
    return escape + "m";
}

void appendUtf8(std::string &out, uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        // Three bytes reach up to 0xFFFF: 0x2550 becomes E2 95 90.
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void endPlainLine()
{
    if (terminal.lineRow != 0) put("\n");
    terminal.lineRow = 0;
    terminal.lineEnd = 1;
}

} // namespace

std::string latin1FromUtf8(const std::string &text)
{
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        uint32_t code = static_cast<unsigned char>(text[i++]);
        int more = code >= 0xF0 ? 3 : code >= 0xE0 ? 2 : code >= 0xC0 ? 1 : 0;
        if (code >= 0x80 && code < 0xC0) continue;
        // Keeps the lead byte's payload bits: C3 A9 starts as 3, then (3 << 6) | 0x29 gives 0xE9.
        if (more > 0) code &= 0x3Fu >> more;
        for (; more > 0 && i < text.size() && (text[i] & 0xC0) == 0x80; --more, ++i) {
            code = (code << 6) | (text[i] & 0x3F);
        }
        // A sequence cut short is dropped, but the byte that broke it was not consumed and is read
        // next as a character of its own.
        if (more > 0) continue;
        bool printable = (code >= 32 && code < 127) || (code >= 160 && code <= 255);
        if (printable) out += static_cast<char>(code);
    }
    return out;
}

std::string utf8FromGameText(const std::string &text)
{
    std::string out;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte == 205) {
            appendUtf8(out, 0x2550);
        } else if (byte < 32 || byte == 127 || (byte >= 128 && byte < 160)) {
            // A blank rather than nothing keeps one column for each game byte, and no escape
            // character in the text reaches the terminal.
            out += ' ';
        } else {
            appendUtf8(out, byte);
        }
    }
    return out;
}

void backendConsoleClear()
{
    if (ansiTerminal()) {
        put("\x1b[0m\x1b[2J\x1b[H");
        terminal.lowestRow = 1;
        return;
    }
    endPlainLine();
}

void backendConsoleWrite(int column, int row, int colour, const std::string &text)
{
    if (ansiTerminal()) {
        put(cursorTo(column, row) + colourEscape(colour) + utf8FromGameText(text));
        terminal.lowestRow = std::max(terminal.lowestRow, row);
        return;
    }
    if (terminal.lineRow != 0 && row != terminal.lineRow) endPlainLine();
    std::string line;
    // Plain output cannot move back, so only a gap to the right is padded: after 5 characters at
    // column 3 lineEnd is 8, and a write at column 10 gets 2 blanks first.
    if (column > terminal.lineEnd) line.assign(column - terminal.lineEnd, ' ');
    line += utf8FromGameText(text);
    put(line);
    terminal.lineRow = row;
    // Counts the game's bytes, not the longer UTF-8, since each byte fills one column.
    terminal.lineEnd = std::max(terminal.lineEnd, column + static_cast<int>(text.size()));
}

void backendConsoleScroll()
{
    // The scrolling region keeps rows below 25 of a taller terminal still; the last escape lifts
    // it again.
    if (ansiTerminal()) {
        put("\x1b[1;" + std::to_string(consoleRows) + "r" + cursorTo(1, consoleRows) +
            "\x1b[S\x1b[r");
        return;
    }
    // The row being written moved up with the rest: a write to the row it
    // left starts a new line.
    if (terminal.lineRow != 0) terminal.lineRow -= 1;
}

void backendConsoleClearLine(int column, int row)
{
    // Plain lines already printed cannot be erased, so nothing happens there.
    if (ansiTerminal()) put(cursorTo(column, row) + "\x1b[0m\x1b[K");
}

bool backendConsoleReadLine(std::string &line)
{
    std::fflush(stdout);
    std::string typed;
    // At end of input the caller's line stays untouched.
    if (!std::getline(std::cin, typed)) return false;
    if (!typed.empty() && typed.back() == '\r') typed.pop_back();
    line = latin1FromUtf8(typed);
    // The user's Enter ended the line on the terminal.
    terminal.lineRow = 0;
    terminal.lineEnd = 1;
    return true;
}

void sdlFinishConsole()
{
    if (ansiTerminal()) {
        // With no row written the terminal is left alone.
        if (terminal.lowestRow > 0) put("\x1b[0m" + cursorTo(1, terminal.lowestRow) + "\n");
        return;
    }
    endPlainLine();
}
