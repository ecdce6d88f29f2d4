// SPDX-License-Identifier: GPL-3.0-or-later
// The placement rule and scoring, as functions of the game state alone.
#pragma once

#include <cstdint>

// The score of the tile value on (column, row), and moveValid; 0 whenever
// moveValid is false.
int16_t placementScore(int column, int row, int value);
// Empty slots of the current player's rack, 0..7.
int emptySlotCount();
// The sum of the tiles on the player's rack (empty slots add nothing).
int16_t rackPenalty(int player);
