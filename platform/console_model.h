// SPDX-License-Identifier: GPL-3.0-or-later
// The text console's model, common to every backend: what each cell holds,
// where the cursor stands and the colour of the next characters. The program
// never includes this header; backends may read the model, tests inspect it.
#pragma once

#include <cstdint>
#include <string>

constexpr int consoleColumns = 80;
constexpr int consoleRows = 25;

struct ConsoleModel {
    // Cells [row][column], both from 1 (index 0 unused); blank is ' ' in colour 7.
    uint8_t chars[consoleRows + 1][consoleColumns + 1];
    uint8_t colours[consoleRows + 1][consoleColumns + 1];
    // The cursor: column 1..81, row 1..25. Column 81 means the row is full and
    // the next character goes on at the start of the next row.
    int column = 1, row = 1;
    int colour = 7; // 0..15, +16 blinks
};
extern ConsoleModel consoleModel;

// A byte of the console as UTF-8, as a person sees it: the program's bytes
// are Latin-1 but for the double line of its frames (205); control bytes
// and those Latin-1 leaves undefined (127..159) show as blanks. Every
// character is one of U+0020..U+2550, one UTF-16 unit.
void appendConsoleChar(std::string &out, uint8_t c);
// How many cells of the model's row show: the row without trailing blanks.
int consoleRowLength(int row);
