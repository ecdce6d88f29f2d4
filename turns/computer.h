// SPDX-License-Identifier: GPL-3.0-or-later
// The computer opponent and the hint.
#pragma once

#include <cstdint>

// The best placement of one tile of the current player's rack: its score,
// or -1 when no tile fits anywhere; the out values only when one is found.
int16_t findBestPlacement(uint8_t &slot, uint8_t &column, uint8_t &row);
void playComputerTurn();
// One step of a search walk over the 196 squares: reading order when
// forward, its reverse when backward, wrapping from the last square to the
// first.
void stepSquare(bool forward, int &column, int &row);
void giveHint();
