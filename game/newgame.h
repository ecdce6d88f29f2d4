// A new game: the board layout, the tile bag, dealing; drawing tiles.
#pragma once

#include <cstdint>

// The board layout, row 1 first; character c of a row is the kind of
// column c, '.' for Plain.
extern const char *const boardLayout[14];
// The 106 starting values of the bag, slot 1 first.
extern const int8_t bagContents[106];

void resetGame();
void layOutBoard();
void dealRacks();
// A tile taken from the bag at random, or -1 when the bag is empty.
int8_t drawTile();
// Fills the empty slots of the current player's rack, slot 1 first.
void refillRack();
// Puts the tile v back into the lowest bag slot that holds -(v + 10) and
// counts it; returns that slot (0 if there is none, which cannot happen
// for a tile that came from the bag).
int returnTileToBag(int8_t v);
