// SPDX-License-Identifier: GPL-3.0-or-later
// A new game: the board layout, the tile bag, dealing; drawing tiles.
#pragma once

#include <cstdint>

// The board layout, row 1 first; character c of a row is the kind of
// column c, '.' for Plain.
extern const char *const boardLayout[14];
// The 106 starting values of the bag, slot 1 first.
extern const int8_t bagContents[106];

// The centre tiles of every new game, in the order they are laid.
struct CentreTile {
    int column, row;
    int8_t value;
};
extern const CentreTile centreTiles[4];

// Bag, scores, racks and counters as a new game begins.
void resetGame();
// The board of a new game: every square empty with the kind of the layout,
// the centre tiles on it; endChoice back to playOn.
void resetBoard();
// A tile taken from the bag at random, or -1 when the bag is empty.
int8_t drawTile();
// Puts the tile v back into the lowest bag slot that holds -(v + 10) and
// counts it; returns that slot (0 if there is none, which cannot happen
// for a tile that came from the bag).
int returnTileToBag(int8_t v);
