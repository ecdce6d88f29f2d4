// A new game: the state reset, the board laid out and drawn, the racks
// dealt; and the tile moves in and out of the bag for the whole game.
#include "game/newgame.h"

#include "game/random.h"
#include "game/record.h"
#include "game/state.h"
#include "platform/graphics.h"
#include "platform/mouse.h"
#include "screen/boxes.h"
#include "screen/buttons.h"
#include "screen/gamescreen.h"
#include "screen/pictures.h"
#include "base/sound.h"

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

// In increasing order of value, so the tiles-left board reads in order.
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

namespace {

// A drawn tile leaves this mark in its bag slot, so the slot remembers the
// value it belongs to when the tile comes back.
int8_t takenMark(int8_t v) { return int8_t(-(v + 10)); }

uint8_t layoutKind(int column, int row)
{
    char c = boardLayout[row - 1][column - 1];
    return c == '.' ? uint8_t(Plain) : uint8_t(c - '0');
}

void drawEmptyBoard()
{
    for (int row = 1; row <= 14; row++) {
        for (int column = 1; column <= 14; column++) {
            Cell &cell = cellOf(column, row);
            cell.kind = layoutKind(column, row);
            cell.value = -1;
            drawPicture(47 + cell.kind, cell.rect.x1, cell.rect.y1);
        }
    }
}

void placeCentreTiles()
{
    placeBoardTile(7, 7, 1);
    placeBoardTile(8, 7, 2);
    placeBoardTile(7, 8, 3);
    placeBoardTile(8, 8, 4);
}

} // namespace

void resetGame()
{
    for (int slot = 1; slot <= 106; slot++) tileBag[slot] = bagContents[slot - 1];
    // All four records, so a player left over from a larger game keeps no
    // score, hint mark or tiles.
    for (int p = 1; p <= 4; p++) {
        players[p].score = 0;
        players[p].hintUsed = false;
        for (int slot = 1; slot <= 7; slot++) players[p].rack[slot] = -1;
    }
    gameState.tilesInBag = 106;
    gameState.placedThisTurn = 0;
    gameState.roundCount = 0;
    gameState.moveValid = false;
}

void layOutBoard()
{
    drawBox(5, 0, 635, 465, backgroundColour, backgroundColour, solidFill);
    const Rect &topLeft = cellOf(1, 1).rect;
    const Rect &bottomRight = cellOf(14, 14).rect;
    drawRaisedPanel(assignRect(topLeft.x1 - 7, topLeft.y1 - 7, bottomRight.x2 + 7,
                               bottomRight.y2 + 7),
                    4);
    drawEmptyBoard();
    gameState.endChoice = 0;
    placeCentreTiles();
    SetTextStyle(2, 0, 5);
    for (int n = 1; n <= 6; n++) drawButton(n);
    drawRaisedPanel(messageBoxRect, 4);
    recordGame();
}

void dealRacks()
{
    for (int p = 1; p <= gameState.playerCount; p++) {
        gameState.currentPlayer = uint8_t(p);
        drawPlayerPanel();
        refillRack();
        recordDeal(p);
    }
    mouseShow();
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
    showTilesLeft();
    return v;
}

// The click sounds for every empty slot, also when the bag has run out, so
// the player hears how many tiles were missing.
void refillRack()
{
    Player &player = currentPlayerRecord();
    for (int slot = 1; slot <= 7; slot++) {
        if (player.rack[slot] != -1) continue;
        int8_t v = drawTile();
        if (v >= 0) placeRackTile(slot, v);
        soundEffect(1);
    }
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
