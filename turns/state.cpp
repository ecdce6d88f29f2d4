// SPDX-License-Identifier: GPL-3.0-or-later
// Every mutable global of the turns, and its reset.
#include "turns/state.h"

bool tilePlacedThisTurn = false;

void resetTurnsLayer()
{
    tilePlacedThisTurn = false;
}
