// SPDX-License-Identifier: GPL-3.0-or-later
// The text console's model, common to every backend: what each cell holds,
// where the cursor stands and the colour of the next characters. The program
// never includes this header; backends may read the model, tests inspect it.
#pragma once

#include <cstdint>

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
