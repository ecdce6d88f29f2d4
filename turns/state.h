// SPDX-License-Identifier: GPL-3.0-or-later
// The turns' state in one place: what a turn remembers beyond the game's
// records. Defined in state.cpp, beside the one reset that gives it back
// the value it has when the program starts.
#pragma once

// A tile has been placed in this turn. placedThisTurn alone cannot tell,
// since a new tile or the bonus sets it back to 0, and an exchange after a
// placement would let a player trade away a rack already played from.
// Cleared by playTurn as a turn begins, set by each placement of the turn.
extern bool tilePlacedThisTurn;

// Back to the start of a run: no tile placed.
void resetTurnsLayer();
