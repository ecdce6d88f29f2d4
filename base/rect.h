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
bool pointInRect(int16_t x, int16_t y, const Rect &r);
Rect assignRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
