// SPDX-License-Identifier: GPL-3.0-or-later
// The rectangle's two operations: the half-open hit test and the
// rectangle made from four coordinates (rect.h).
#include "base/rect.h"

// Builds and hit-tests rectangles; adjacent ones sharing an edge never both contain a point.
bool pointInRect(int x, int y, const Rect &r)
{
    return r.x1 <= x && x < r.x2 && r.y1 <= y && y < r.y2;
}

Rect assignRect(int x1, int y1, int x2, int y2)
{
    return Rect{int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2)};
}
