// SPDX-License-Identifier: GPL-3.0-or-later
// Screen rectangles and their hit test.
#pragma once

#include <cstdint>

// x1, y1 the top-left and x2, y2 the bottom-right corner, screen pixels.
// Drawing includes both corners; the hit test is half-open.
struct Rect {
    int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// x1 <= x < x2 and y1 <= y < y2: the rightmost column and the bottom row of
// a drawn rectangle do not count.
bool pointInRect(int x, int y, const Rect &r);
// The corners are computed in int; every position of the screen fits the
// rectangle's 16 bits.
Rect assignRect(int x1, int y1, int x2, int y2);
