// SPDX-License-Identifier: GPL-3.0-or-later
// The colour roles, the ten colour sets and the 53 tile pictures.
#pragma once

#include <cstdint>
#include <vector>

// The records below are defined in screen/state.cpp and reset by
// resetScreenLayer (screen/state.h).

// Palette entries 0..15 of the colour roles: set by setColourRoles at every
// start-up pass and fixed for the rest of it; what each entry looks like is
// the colour set's business.
extern int backgroundColour; // 2
extern int inkColour;        // 3, letter W
extern int tileColourR;      // 4, letter R
extern int sideColour;       // 5, letter G
extern int tileColourI;      // 6, letter I
extern int faceColour;       // 8, letter B
extern int tileColourC;      // 9, letter C
extern int tileColourH;      // 10, letter H
extern int disabledColour;   // 13

// The chosen set, 1..10 in normal use; 0 and 11..255 as a settings file may
// give them apply no colours. Set to 1 by setColourRoles, then by
// readSettings at every start-up pass and stepped by the options box.
extern uint8_t colourSet;
// colourSets[set 1..10][entry 2, 3, 4, 5, 6, 8, 9, 10, 13][red, green, blue],
// each 0..63; fixed.
extern const uint8_t colourSets[11][9][3];

// tilePictures[1..53], image blocks of 24 x 24 pixels (index 0 unused):
// pictures 1..46 the tiles, 47..53 the empty squares of the kinds Plain to
// Triple (47 also stands for a value without a picture). Loaded by
// loadTilePictures on the first start-up pass and kept for the whole run.
extern std::vector<uint8_t> tilePictures[54];

void setColourRoles();
void loadTilePictures();
void applyColourSet();
// The picture of a tile value; a value without one of its own gets 47.
int tilePicture(int value);
// Puts picture p with its top-left corner at (x, y), copy mode.
void drawPicture(int p, int x, int y);
