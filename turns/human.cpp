// SPDX-License-Identifier: GPL-3.0-or-later
// One player's turn: the human's command loop and the placement of a tile by
// drag and drop; computer opponents are handed on.
#include "turns/human.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/sound.h"
#include "frontend/halloffame.h"
#include "frontend/options.h"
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
#include "screen/tilesleft.h"
#include "turns/animation.h"
#include "turns/bonus.h"
#include "turns/computer.h"
#include "turns/endgame.h"
#include "turns/exchange.h"
#include "turns/state.h"

int clickedRackSlot()
{
    if (mouseButtons() != 1) return 0;
    int x = mouseX();
    int y = mouseY();
    const Player &player = currentPlayerRecord();
    for (int s = 1; s <= 7; ++s) {
        if (pointInRect(int16_t(x), int16_t(y), currentSlotRect(s)))
            return player.rack[s] >= 0 ? s : 0;
    }
    return 0;
}

// Offered at every pass of the turn's and the exchange's polling loops.
void offerRackPlaces()
{
    std::vector<PickPlace> places;
    const Player &player = currentPlayerRecord();
    for (int s = 1; s <= 7; ++s) {
        if (player.rack[s] < 0) continue;
        const Rect &r = currentSlotRect(s);
        places.push_back({r.x1, r.y1, r.x2 - r.x1, r.y2 - r.y1, std::to_string(player.rack[s])});
    }
    mouseOffersPlaces(places);
}

// Each board square in words, row by row: where it is, then its tile, or
// its kind and that it is empty.
static std::vector<std::string> squareNames()
{
    static const char *const kindWords[] = {
        "",
        "plus square, ",
        "minus square, ",
        "times square, ",
        "divide square, ",
        "double square, ",
        "triple square, ",
    };
    std::vector<std::string> names;
    for (int row = 1; row <= 14; ++row) {
        for (int column = 1; column <= 14; ++column) {
            const Cell &cell = cellOf(column, row);
            std::string name = "row " + std::to_string(row) + ", column " + std::to_string(column);
            if (cell.value >= 0)
                name += ": " + std::to_string(cell.value);
            else
                name +=
                    std::string(", ") + kindWords[cell.kind <= Triple ? cell.kind : 0] + "empty";
            names.push_back(name);
        }
    }
    return names;
}

// The command keys and the rack places go away once the turn's loop no
// longer waits for them.
static void withdrawTurnOffers()
{
    offerButtonKeys({});
    mouseOffersPlaces({});
}

void waitForRelease()
{
    while (mouseButtons() != 0) {
    }
}

// The tile shown where it was dropped, the complaint, and its flight home.
static void returnDroppedTile(int x, int y, int sx, int sy, void *tileImage, void *behindImage)
{
    captureBlock(x, y, behindImage);
    PutImage(x, y, tileImage, 0);
    showMessage("Invalid Move !", "", "");
    errorBuzz();
    PutImage(x, y, behindImage, 0);
    flyTile(x, y, sx, sy, tileImage, behindImage);
    showTilesLeft();
}

static bool placeDroppedTile(int slot, int column, int row)
{
    Player &player = currentPlayerRecord();
    int8_t tile = player.rack[slot];
    int16_t score = placementScore(column, row, tile);
    if (!gameState.moveValid) return false;
    recordPlace(slot, tile, column, row);
    placeBoardTile(column, row, tile);
    player.rack[slot] = -1;
    changeScore(score);
    tellPlaced(tile, column, row, score);
    gameState.placedThisTurn += 1;
    tilePlacedThisTurn = true;
    // The new tile comes before the bonus: taking one on the seventh
    // placement costs the bonus.
    offerNewTile(slot, column, row);
    checkBonus();
    gameState.turnActed = true;
    return true;
}

void dragTileToBoard(int slot)
{
    waitForRelease();
    soundEffect(1);
    mouseHide();
    gameState.moveValid = false;
    unsigned size = ImageSize(0, 0, 23, 23);
    std::vector<uint8_t> tileImage(size), behindImage(size);
    const Rect &from = currentSlotRect(slot);
    int sx = from.x1, sy = from.y1;
    captureBlock(sx, sy, tileImage.data());
    clearRackSlot(slot);
    glidePointerToSlot(slot, glideFast);
    // A finger that taps a square puts the tile's middle there, on the
    // nearest of the board's squares.
    const Rect &first = squareRect[1][1];
    mouseCarriesOnto(first.x1, first.y1, first.x2 - first.x1, squareRect[2][1].x1 - first.x1, 14,
                     14, squareNames());
    mouseCarries(-12, -12);
    int mx, my;
    for (;;) {
        // The pointer is held inside the screen so the carried tile, which
        // hangs up and left of it, never leaves it.
        mx = std::clamp(mouseX(), 30, 630);
        my = std::clamp(mouseY(), 30, 460);
        mouseMoveTo(mx, my);
        captureBlock(mx - 23, my - 23, behindImage.data());
        PutImage(mx - 23, my - 23, tileImage.data(), 0);
        delayMs(125);
        PutImage(mx - 23, my - 23, behindImage.data(), 0);
        // Only the button read at the end of a frame counts. The platform
        // holds a click made during the frame's wait until this read sees
        // it, and the tile goes down where it hung (in a browser, the whole
        // rule of a tap is at the page's input queue, web/library.js).
        if (mouseButtons() == 1) break;
    }
    mouseCarries(0, 0);
    int column, row;
    boardSquareAt(mx - 12, my - 12, column, row);
    bool placed = column > 0 && placeDroppedTile(slot, column, row);
    if (!placed) returnDroppedTile(mx - 23, my - 23, sx, sy, tileImage.data(), behindImage.data());
    mouseShow();
    glidePointerToSlot(4, glideFast);
    soundEffect(1);
    waitForRelease();
}

static void barExchangeAfterPlacement()
{
    if (tilePlacedThisTurn && buttons[exchangeButton].active) {
        buttons[exchangeButton].active = false;
        drawButton(exchangeButton);
    }
}

// EXCHANGE TILES answers only while the bag holds tiles and nothing has been
// placed in this turn.
static void settleExchangeButton()
{
    buttons[exchangeButton].active = gameState.tilesInBag > 0 && !tilePlacedThisTurn;
    if (!gameState.computerTurn) drawButton(exchangeButton);
}

static void restoreCommandBar()
{
    if (!gameState.computerTurn) applyButtonMask(commandBarMask);
    markCurrentPlayer(markerOn);
    settleExchangeButton();
}

enum class TurnOutcome { goOn, restoreBar, endTurn, gameOver };

// One pass of the command buttons, in the order they are tested; the first
// that answers decides.
static TurnOutcome testCommands()
{
    if (buttonActivated(hallOfFameButton, keyText)) {
        showHallOfFame();
        return TurnOutcome::restoreBar;
    }
    if (buttonActivated(tilesLeftButton, keyText)) {
        showTilesLeftBoard();
        return TurnOutcome::restoreBar;
    }
    if (buttonActivated(exchangeButton, keyText)) {
        exchangeTiles();
        return TurnOutcome::endTurn;
    }
    if (buttonActivated(quitButton, keyText)) {
        if (askYesNo("Want to Quit ?") == yesAnswer) {
            finalScoring();
            recordEnd("quit");
            return TurnOutcome::gameOver;
        }
        showTilesLeft();
        applyButtonMask(commandBarMask);
        return TurnOutcome::restoreBar;
    }
    if (buttonActivated(hintButton, keyText)) {
        giveHint();
        return TurnOutcome::restoreBar;
    }
    // The options box puts the command bar back itself, with EXCHANGE
    // active; the same pass goes on to the PASS test with the key read
    // before it opened.
    if (buttonActivated(optionsButton, keyText)) {
        optionsBox();
        settleExchangeButton();
    }
    if (buttonActivated(passButton(gameState.currentPlayer), keyText)) {
        if (!tilePlacedThisTurn) tellPassed();
        return TurnOutcome::endTurn;
    }
    if (emptySlotCount() == 7) return TurnOutcome::endTurn;
    return TurnOutcome::goOn;
}

void playTurn()
{
    mouseShow();
    gameState.placedThisTurn = 0;
    tilePlacedThisTurn = false;
    gameState.computerTurn = isComputerName(currentPlayerRecord().name);
    recordTurn();
    if (!gameState.computerTurn) glidePointerToSlot(4, glideFast);
    restoreCommandBar();
    for (;;) {
        barExchangeAfterPlacement();
        if (gameState.computerTurn) {
            playComputerTurn();
            return;
        }
        offerButtonKeys({hallOfFameButton, tilesLeftButton, exchangeButton, quitButton, hintButton,
                         optionsButton, passButton(gameState.currentPlayer)});
        offerRackPlaces();
        int slot = clickedRackSlot();
        if (slot > 0) {
            withdrawTurnOffers();
            dragTileToBoard(slot);
            // A key typed while the tile was carried is read in this pass.
            barExchangeAfterPlacement();
        }
        readKeyText(true);
        TurnOutcome outcome = testCommands();
        if (outcome == TurnOutcome::gameOver) {
            withdrawTurnOffers();
            return;
        }
        if (outcome == TurnOutcome::endTurn) break;
        if (outcome == TurnOutcome::restoreBar) restoreCommandBar();
    }
    withdrawTurnOffers();
    refillRack();
    recordTurnEnd();
    markCurrentPlayer(markerOff);
}
