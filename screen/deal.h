// SPDX-License-Identifier: GPL-3.0-or-later
// A new game on the screen: the board laid out and drawn, the racks dealt,
// and a rack refilled tile by tile.
#pragma once

// The board of a new game, drawn with its frame, the command bar and the
// message box; the record notes the new game.
void layOutBoard();
// Each player's panel and rack, player 1 first.
void dealRacks();
// Fills the empty slots of the current player's rack, slot 1 first.
void refillRack();
