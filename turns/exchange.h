// SPDX-License-Identifier: GPL-3.0-or-later
// Tile exchange and the new-tile request.
#pragma once

void exchangeTiles();
void offerNewTile(int slot, int column, int row);
