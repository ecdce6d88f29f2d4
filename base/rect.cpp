#include "base/rect.h"

bool pointInRect(int16_t x, int16_t y, const Rect &r)
{
    return r.x1 <= x && x < r.x2 && r.y1 <= y && y < r.y2;
}

Rect assignRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2) { return Rect{x1, y1, x2, y2}; }
