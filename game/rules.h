// The placement rule and scoring.
#pragma once

#include <cstdint>

// The score of the tile value on (column, row), and moveValid; 0 whenever
// moveValid is false.
int16_t placementScore(int column, int row, int value);
// After every counted placement: the 50-point bonus at the seventh.
void checkBonus();
// Empty slots of the current player's rack, 0..7.
int emptySlotCount();
