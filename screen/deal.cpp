// SPDX-License-Identifier: GPL-3.0-or-later
// A new game on the screen: the board laid out and drawn, the racks dealt
// and refilled from the bag, each tile with its click.
#include "screen/deal.h"

#include <cstdint>

#include "base/sound.h"
#include "game/newgame.h"
#include "game/record.h"
#include "game/state.h"
#include "platform/graphics.h"
#include "platform/mouse.h"
#include "screen/boxes.h"
#include "screen/buttons.h"
#include "screen/gamescreen.h"
#include "screen/layout.h"
#include "screen/pictures.h"

namespace
{

void drawEmptyBoard()
{
    for (int row = 1; row <= 14; row++) {
        for (int column = 1; column <= 14; column++) {
            const Rect &square = squareRect[column][row];
            drawPicture(47 + cellOf(column, row).kind, square.x1, square.y1);
        }
    }
}

void placeCentreTiles()
{
    for (const CentreTile &tile : centreTiles)
        placeBoardTile(tile.column, tile.row, tile.value);
}

} // namespace

void layOutBoard()
{
    resetBoard();
    drawBox(5, 0, 635, 465, backgroundColour, backgroundColour, solidFill);
    const Rect &topLeft = squareRect[1][1];
    const Rect &bottomRight = squareRect[14][14];
    drawRaisedPanel(
        assignRect(topLeft.x1 - 7, topLeft.y1 - 7, bottomRight.x2 + 7, bottomRight.y2 + 7), 4);
    drawEmptyBoard();
    placeCentreTiles();
    SetTextStyle(2, 0, 5);
    for (int n = hallOfFameButton; n <= optionsButton; n++)
        drawButton(n);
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

// The click sounds for every empty slot, also when the bag has run out, so
// the player hears how many tiles were missing.
void refillRack()
{
    Player &player = currentPlayerRecord();
    for (int slot = 1; slot <= 7; slot++) {
        if (player.rack[slot] != -1) continue;
        int8_t v = drawTile();
        if (v >= 0) {
            showTilesLeft();
            placeRackTile(slot, v);
        }
        soundEffect(1);
    }
}
