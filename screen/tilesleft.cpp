// SPDX-License-Identifier: GPL-3.0-or-later
// The board of tiles left in the bag, shown over the game board.
#include "screen/tilesleft.h"

#include <vector>

#include "base/sound.h"
#include "game/state.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/mouse.h"
#include "screen/boxes.h"
#include "screen/buttons.h"
#include "screen/gamescreen.h"
#include "screen/pictures.h"

// Shows the bag's remaining tiles in a window over the game and waits there until the TILES LEFT
// button is used. The pixels under the window are saved first and put back at the end, so nothing
// beneath has to be redrawn. The window's height follows the tile count: 23 tiles need 3 rows, h
// is 71, and it runs from y 123 to 265.
Rect tilesLeftWindow(int n)
{
    const int rows = (n + 9) / 10;
    const int h = 14 * rows + 29;
    // Centred on the board's centre (194, 194).
    return assignRect(40, 194 - h, 348, 194 + h);
}

namespace
{

void drawTilesLeftWindow(const Rect &w)
{
    drawBox(w.x1, w.y1, w.x2, w.y2, inkColour, faceColour, solidFill);
    SetColor(inkColour);
    Rectangle(w.x1 + 3, w.y1 + 3, w.x2 - 3, w.y2 - 3);
    SetTextStyle(2, 0, 6);
    const std::string title = "** BOARD OF TILES LEFT **";
    const int half = TextWidth(title) / 2;
    OutTextXY(194 - half, w.y1 + 15, title);
    OutTextXY(195 - half, w.y1 + 15, title);
    // Ten to a row in slot order; drawn tiles leave no gap.
    int c = 1, r = 1;
    for (int i = 1; i <= 106; ++i) {
        const int value = tileBag[i];
        if (value < 0) continue;
        // The eleventh tile found has c = 1 and r = 2, so it lands at x1 + 17, y1 + 72.
        drawPicture(tilePicture(value), w.x1 + 17 + 28 * (c - 1), w.y1 + 44 + 28 * (r - 1));
        if (++c > 10) {
            c = 1;
            ++r;
        }
    }
}

} // namespace

void showTilesLeftBoard()
{
    const int n = gameState.tilesInBag;
    // An empty bag gets a message for two seconds and no window, which keeps n at 1 or more below.
    if (n == 0) {
        showMessage("No More Tiles !", "", "");
        soundEffect(6);
        delayMs(2000);
        return;
    }
    applyButtonMask(tilesLeftMask);
    const Rect w = tilesLeftWindow(n);
    // Hidden before the pixels are read, so that the pointer is not saved with them and put back
    // later as a stale image.
    mouseHide();
    std::vector<uint8_t> saved(ImageSize(w.x1, w.y1, w.x2, w.y2));
    GetImage(w.x1, w.y1, w.x2, w.y2, saved.data());
    drawTilesLeftWindow(w);
    showMessage("Click On", "TILES LEFT", "to Exit");
    mouseShow();
    offerButtonKeys({tilesLeftButton});
    do {
        readKeyText(false);
    } while (!buttonActivated(tilesLeftButton, keyText));
    offerButtonKeys({});
    mouseHide();
    PutImage(w.x1, w.y1, saved.data(), 0);
    mouseShow();
    // Replaces the exit instructions in the message box with the tile count.
    showTilesLeft();
}
