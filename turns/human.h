// SPDX-License-Identifier: GPL-3.0-or-later
// One player's turn, and a human's placement by drag and drop.
#pragma once

#include <cstdint>

void playTurn();
void dragTileToBoard(int slot);
// The slot of the current player's rack under a left click that holds a
// tile, or 0.
int clickedRackSlot();
// Offers the current player's filled rack slots as the places a click
// picks a tile up from (mouseOffersPlaces); the platform hears of a change
// only.
void offerRackPlaces();
// Until every mouse button is up, so one click is not taken twice.
void waitForRelease();
