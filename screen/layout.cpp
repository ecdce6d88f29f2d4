// SPDX-License-Identifier: GPL-3.0-or-later
// Where a click finds a part of the game on the screen (screen/layout.h).
#include "screen/layout.h"

#include <cstdint>

#include "base/rect.h"

void boardSquareAt(int x, int y, int &column, int &row)
{
    column = 0;
    row = 0;
    for (int c = 1; c <= 14; ++c) {
        for (int r = 1; r <= 14; ++r) {
            if (pointInRect(int16_t(x), int16_t(y), squareRect[c][r])) {
                column = c;
                row = r;
                return;
            }
        }
    }
}
