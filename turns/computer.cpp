// SPDX-License-Identifier: GPL-3.0-or-later
// The computer opponent: a greedy search for the best single placement,
// repeated until nothing fits; the same search serves the human's hint.
#include "turns/computer.h"

#include "base/sound.h"
#include "game/newgame.h"
#include "game/random.h"
#include "game/record.h"
#include "game/rules.h"
#include "game/state.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/mouse.h"
#include "screen/boxes.h"
#include "screen/buttons.h"
#include "screen/deal.h"
#include "screen/gamescreen.h"
#include "screen/layout.h"
#include "screen/pictures.h"
#include "turns/animation.h"
#include "turns/bonus.h"
#include "turns/exchange.h"

void stepSquare(bool forward, int &column, int &row)
{
    if (forward) {
        if (++column > 14) {
            column = 1;
            if (++row > 14) row = 1;
        }
    } else {
        if (--column < 1) {
            column = 14;
            if (--row < 1) row = 14;
        }
    }
}

// Only a strictly higher score replaces the best, so among equal scores the
// lower slot wins, and within a slot the square its random walk meets first.
// Operator squares win no ties: the choice among equal scores stays the
// plain first-met rule, lower slot first.
int16_t findBestPlacement(uint8_t &slot, uint8_t &column, uint8_t &row)
{
    const Player &player = currentPlayerRecord();
    int16_t best = -1;
    uint8_t bestSlot = 0, bestColumn = 0, bestRow = 0;
    for (int s = 1; s <= 7; ++s) {
        // The direction is drawn for an empty slot too, so the random
        // stream does not depend on how full the rack is.
        bool forward = randomReal() < 0.5;
        int8_t tile = player.rack[s];
        if (tile < 0) continue;
        int c = randomInt(14) + 1;
        int r = randomInt(14) + 1;
        for (int k = 0; k < 196; ++k) {
            int16_t score = placementScore(c, r, tile);
            if (gameState.moveValid && score > best) {
                best = score;
                bestSlot = uint8_t(s);
                bestColumn = uint8_t(c);
                bestRow = uint8_t(r);
            }
            stepSquare(forward, c, r);
        }
    }
    delayMs(500);
    if (best >= 0) {
        slot = bestSlot;
        column = bestColumn;
        row = bestRow;
    }
    return best;
}

// The whole rack back to the bag when nothing fits at the first search.
static void changeAllTiles()
{
    showMessage("Changing", "All Tiles ...", "");
    delayMs(500);
    mouseHide();
    Player &player = currentPlayerRecord();
    for (int i = 1; i <= 7; ++i) {
        int8_t v = player.rack[i];
        if (v < 0) continue;
        recordGiveBack(i, v, "change");
        returnTileToBag(v);
        clearRackSlot(i);
        soundEffect(1);
        showTilesLeft();
        player.rack[i] = -1;
        tellGivenBack(v);
    }
    mouseShow();
}

static void passComputerTurn()
{
    showMessage("I Pass ...", "", "");
    soundEffect(6);
    delayMs(500);
    showTilesLeft();
}

static void placeComputerTile(int slot, int column, int row, int16_t score)
{
    gameState.turnActed = true;
    glidePointerToSlot(slot, glideSlow);
    delayMs(500);
    Player &player = currentPlayerRecord();
    int8_t tile = player.rack[slot];
    recordPlace(slot, tile, column, row);
    cellOf(column, row).value = tile;
    player.rack[slot] = -1;
    flyComputerTile(gameState.currentPlayer, slot, column, row);
    gameState.placedThisTurn += 1;
    // The bonus comes before the new tile, so a new tile taken on the
    // seventh placement does not cost it.
    checkBonus();
    offerNewTile(slot, column, row);
    changeScore(score);
    tellPlaced(tile, column, row, score);
}

// In a game of computers alone a held left button ends the game; it is
// looked at only here, not during searches or animations.
static bool terminationRequested()
{
    if (!gameState.computerSolo || mouseButtons() != 1) return false;
    showMessage("Terminating Game", "", "");
    soundEffect(5);
    delayMs(1000);
    gameState.roundCount = 2;
    gameState.endChoice = soloTerminated;
    return true;
}

void playComputerTurn()
{
    applyButtonMask(computerTurnMask);
    bool placedAny = false;
    int16_t score;
    do {
        uint8_t slot = 0, column = 0, row = 0;
        score = findBestPlacement(slot, column, row);
        if (score < 0) {
            if (!placedAny && gameState.tilesInBag > 0) {
                // A change of tiles is no action of the round and cannot
                // be interrupted.
                changeAllTiles();
                break;
            }
            passComputerTurn();
            if (!placedAny) tellPassed();
        } else {
            placedAny = true;
            placeComputerTile(slot, column, row, score);
        }
        // A terminated game keeps the rack as it stands for the penalty.
        if (terminationRequested()) return;
    } while (score >= 0);
    refillRack();
    recordTurnEnd();
    markCurrentPlayer(markerOff);
}

static void writeHintMark()
{
    const Rect &slot1 = currentSlotRect(1);
    mouseHide();
    SetColor(inkColour);
    SetTextStyle(2, 0, 4);
    OutTextXY(slot1.x1, slot1.y1 - 41, "HINT USED");
    mouseShow();
}

void giveHint()
{
    Player &player = currentPlayerRecord();
    if (!player.hintUsed) {
        bool confirmed = askYesNo("Confirm Hint Request ?") == yesAnswer;
        if (!confirmed) showTilesLeft();
        applyButtonMask(commandBarMask);
        markCurrentPlayer(markerOn);
        if (!confirmed) return;
        writeHintMark();
    }
    uint8_t slot = 0, column = 0, row = 0;
    int16_t score = findBestPlacement(slot, column, row);
    if (score < 0) {
        showMessage("None of Your", "Tiles is Good", "");
        errorBuzz();
        delayMs(1500);
    } else {
        // Only the tile is shown, never the square.
        glidePointerToSlot(slot, glideSlow);
        delayMs(500);
    }
    player.hintUsed = true;
    showTilesLeft();
}
