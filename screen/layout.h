// SPDX-License-Identifier: GPL-3.0-or-later
// Where the game's parts stand on the screen. The game's records say what a
// square or a rack holds; these say where it is drawn and where a click
// finds it. The rectangles are all set by setUpScreen at every start-up pass
// and fixed after it; defined in screen/state.cpp, reset by
// resetScreenLayer. The lookups are in screen/layout.cpp.
#pragma once

#include "base/rect.h"

// squareRect[column][row], both 1..14 (index 0 unused): a board square,
// 24 x 24, 25 pixels from the next.
extern Rect squareRect[15][15];
// slotRect[player 1..4][slot 1..7] (index 0 unused): a rack slot, 24 x 24.
extern Rect slotRect[5][8];
// panelRect[player 1..4] (index 0 unused): the player's panel on the right,
// around the rack, the name and the score.
extern Rect panelRect[5];

// The current player's rack slot 1..7.
const Rect &currentSlotRect(int slot);
// The board square whose rectangle holds the point (half-open), or 0, 0.
void boardSquareAt(int x, int y, int &column, int &row);
