// SPDX-License-Identifier: GPL-3.0-or-later
// A new game: the state reset and the board laid out; and the tile moves in
// and out of the bag for the whole game.
#include "game/newgame.h"

#include "game/random.h"
#include "game/state.h"

// The board as it looks, a row a line.
// clang-format off
const char *const boardLayout[14] = {
    "6.....66.....6",
    ".5..4....4..5.",
    "..5..2..2..5..",
    "...5..13..5...",
    ".4..5.31.5..4.",
    "..2........2..",
    "6..31....31..6",
    "6..13....13..6",
    "..2........2..",
    ".4..5.13.5..4.",
    "...5..31..5...",
    "..5..2..2..5..",
    ".5..4....4..5.",
    "6.....66.....6",
};
// clang-format on

// In increasing order of value, so the tiles-left board reads in order.
// clang-format off
const int8_t bagContents[106] = {
    0,
    1, 1, 1, 1, 1, 1, 1,
    2, 2, 2, 2, 2, 2, 2,
    3, 3, 3, 3, 3, 3, 3,
    4, 4, 4, 4, 4, 4, 4,
    5, 5, 5, 5, 5, 5, 5,
    6, 6, 6, 6, 6, 6, 6,
    7, 7, 7, 7, 7, 7, 7,
    8, 8, 8, 8, 8, 8, 8,
    9, 9, 9, 9, 9, 9, 9,
    10, 10, 10, 10, 10, 10, 10,
    11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
    24, 25, 27, 28, 30, 32, 35, 36, 40, 42, 45, 48,
    49, 50, 54, 56, 60, 63, 64, 70, 72, 80, 81, 90,
};
// clang-format on

const CentreTile centreTiles[4] = {{7, 7, 1}, {8, 7, 2}, {7, 8, 3}, {8, 8, 4}};

namespace
{

// A drawn tile leaves this mark in its bag slot, so the slot remembers the
// value it belongs to when the tile comes back.
int8_t takenMark(int8_t v)
{
    return int8_t(-(v + 10));
}

uint8_t layoutKind(int column, int row)
{
    char c = boardLayout[row - 1][column - 1];
    return c == '.' ? uint8_t(Plain) : uint8_t(c - '0');
}

} // namespace

void resetGame()
{
    for (int slot = 1; slot <= 106; slot++)
        tileBag[slot] = bagContents[slot - 1];
    // All four records, so a player left over from a larger game keeps no
    // score, hint mark or tiles.
    for (int p = 1; p <= 4; p++) {
        players[p].score = 0;
        players[p].hintUsed = false;
        for (int slot = 1; slot <= 7; slot++)
            players[p].rack[slot] = -1;
    }
    gameState.tilesInBag = 106;
    gameState.placedThisTurn = 0;
    gameState.roundCount = 0;
    gameState.moveValid = false;
}

void resetBoard()
{
    for (int row = 1; row <= 14; row++) {
        for (int column = 1; column <= 14; column++) {
            Cell &cell = cellOf(column, row);
            cell.kind = layoutKind(column, row);
            cell.value = -1;
        }
    }
    gameState.endChoice = playOn;
    for (const CentreTile &tile : centreTiles)
        cellOf(tile.column, tile.row).value = tile.value;
}

// Retrying random slots keeps every tile still in the bag equally likely;
// with one tile left that is about 106 cheap tries.
int8_t drawTile()
{
    if (gameState.tilesInBag == 0) return -1;
    int slot;
    do {
        slot = randomInt(106) + 1;
    } while (tileBag[slot] < 0);
    int8_t v = tileBag[slot];
    tileBag[slot] = takenMark(v);
    gameState.tilesInBag -= 1;
    return v;
}

int returnTileToBag(int8_t v)
{
    for (int slot = 1; slot <= 106; slot++) {
        if (tileBag[slot] == takenMark(v)) {
            tileBag[slot] = v;
            gameState.tilesInBag += 1;
            return slot;
        }
    }
    return 0;
}
