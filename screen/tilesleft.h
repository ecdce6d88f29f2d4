// SPDX-License-Identifier: GPL-3.0-or-later
// The board of tiles left in the bag.
#pragma once

#include "base/rect.h"

// The window for n tiles (n >= 1).
Rect tilesLeftWindow(int n);
void showTilesLeftBoard();
