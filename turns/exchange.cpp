// SPDX-License-Identifier: GPL-3.0-or-later
// A human's exchange of rack tiles, and the new tile after a placement on an
// operator square.
#include "turns/exchange.h"

#include "base/sound.h"
#include "frontend/halloffame.h"
#include "game/newgame.h"
#include "game/record.h"
#include "game/rules.h"
#include "game/state.h"
#include "platform/clock.h"
#include "platform/mouse.h"
#include "screen/boxes.h"
#include "screen/buttons.h"
#include "screen/gamescreen.h"
#include "screen/tilesleft.h"
#include "turns/human.h"

static void showExchangeDisplay()
{
    showMessage("- EXCHANGE TILES -", "Click on Tiles", "To Be Exchanged");
    applyButtonMask(exchangeChoiceMask);
    markCurrentPlayer(markerOn);
}

// A tile goes back the moment it is clicked: no undo, no confirmation.
static void giveTileBack(int slot)
{
    waitForRelease();
    Player &player = currentPlayerRecord();
    int8_t v = player.rack[slot];
    soundEffect(1);
    recordGiveBack(slot, v, "exchange");
    returnTileToBag(v);
    mouseHide();
    clearRackSlot(slot);
    mouseShow();
    player.rack[slot] = -1;
    tellGivenBack(v);
    gameState.turnActed = true;
    showTilesLeft();
}

void exchangeTiles()
{
    int given = 0;
    showExchangeDisplay();
    for (;;) {
        offerButtonKeys({hallOfFameButton, tilesLeftButton, passButton(gameState.currentPlayer)});
        offerRackPlaces();
        readKeyText(true);
        if (buttonActivated(hallOfFameButton, keyText)) {
            showHallOfFame();
            showExchangeDisplay();
            continue;
        }
        if (buttonActivated(tilesLeftButton, keyText)) {
            showTilesLeftBoard();
            showExchangeDisplay();
            continue;
        }
        int slot = clickedRackSlot();
        if (slot > 0) {
            giveTileBack(slot);
            given += 1;
        }
        if (buttonActivated(passButton(gameState.currentPlayer), keyText) || given == 7) {
            offerButtonKeys({});
            mouseOffersPlaces({});
            showTilesLeft();
            return;
        }
    }
}

// A computer with six placements counted and one tile left declines: its
// last tile may still earn the 50-point bonus, which a new tile would
// forfeit, and the emptied slot is refilled at the end of the turn anyway.
static bool computerTakesNewTile()
{
    return !(gameState.placedThisTurn == 6 && emptySlotCount() == 6);
}

void offerNewTile(int slot, int column, int row)
{
    uint8_t kind = cellOf(column, row).kind;
    if (kind < Add || kind > Divide || gameState.tilesInBag == 0) return;
    mouseShow();
    bool computer = gameState.computerTurn;
    bool take = computer ? computerTakesNewTile() : askYesNo("Want A New Tile ?") == yesAnswer;
    if (take) {
        if (computer) {
            showMessage("I Want a New Tile !", "", "");
            soundEffect(5);
            delayMs(500);
            showTilesLeft();
        }
        gameState.placedThisTurn = 0;
        int8_t v = drawTile();
        if (v >= 0) {
            showTilesLeft();
            placeRackTile(slot, v);
            recordNewTile(slot, v);
        }
    }
    // The question replaced the command bar; put it back, EXCHANGE barred.
    if (!computer) {
        applyButtonMask(commandBarAfterExchangeMask);
        markCurrentPlayer(markerOn);
    }
}
