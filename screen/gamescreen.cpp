// SPDX-License-Identifier: GPL-3.0-or-later
// The game screen: board squares, racks, player panels, scores, status.
#include "screen/gamescreen.h"

#include <algorithm>
#include <cstdlib>

#include "base/text.h"
#include "game/state.h"
#include "platform/graphics.h"
#include "platform/mouse.h"
#include "screen/boxes.h"
#include "screen/buttons.h"
#include "screen/layout.h"
#include "screen/pictures.h"

void placeBoardTile(int column, int row, int8_t value)
{
    Cell &cell = board[column][row];
    mouseHide();
    cell.value = value;
    // Taking a tile off again shows the empty square of the square's kind.
    int picture = value >= 0 ? tilePicture(value) : 47 + cell.kind;
    drawPicture(picture, squareRect[column][row].x1, squareRect[column][row].y1);
    mouseShow();
}

void placeRackTile(int slot, int8_t value)
{
    Player &player = currentPlayerRecord();
    const Rect &r = currentSlotRect(slot);
    mouseHide();
    if (value >= 0)
        drawPicture(tilePicture(value), r.x1, r.y1);
    else
        drawBox(r.x1, r.y1, r.x2, r.y2, faceColour, faceColour, solidFill);
    player.rack[slot] = value;
    mouseShow();
}

void clearRackSlot(int slot)
{
    const Rect &r = currentSlotRect(slot);
    drawBox(r.x1, r.y1, r.x2, r.y2, faceColour, faceColour, solidFill);
}

void drawPlayerPanel()
{
    Player &player = currentPlayerRecord();
    const Rect &panel = panelRect[gameState.currentPlayer];
    drawRaisedPanel(panel, 4);
    const int px = panel.x1, py = panel.y1;
    SetTextStyle(2, 0, 6);
    SetColor(inkColour);
    OutTextXY(px + 10, py + 20, player.name);
    OutTextXY(px + 11, py + 20, player.name);
    changeScore(0);
    const int pass = passButton(gameState.currentPlayer);
    buttons[pass].active = false;
    drawButton(pass);
}

std::string scoreText(int16_t score)
{
    const int magnitude = std::abs(static_cast<int>(score));
    const std::string digits = padNumber(static_cast<int16_t>(std::min(magnitude, 32767)), '0', 4);
    if (score < 0) return "-" + digits;
    // Five digits take the place of the sign, so the text keeps its five
    // characters and stays clear of the PASS button.
    if (digits.size() > 4) return digits;
    return " " + digits;
}

void changeScore(int16_t delta)
{
    Player &player = currentPlayerRecord();
    const int x = currentSlotRect(5).x1 - 25, y = currentSlotRect(1).y1 - 40;
    SetColor(inkColour);
    SetTextStyle(2, 0, 7);
    SetUserCharSize(12, 5, 7, 2);
    // Held at the ends of the range rather than wrapping round to the other sign.
    const int sum = player.score + delta;
    player.score = static_cast<int16_t>(std::clamp(sum, -32768, 32767));
    const std::string text = scoreText(player.score);
    // The clear covers the widest score text as well, so that a shorter text
    // after a longer one leaves no stale digit behind.
    const int width = std::max({TextWidth(text), TextWidth(" 0000"), TextWidth("00000")});
    const int height = TextHeight(text);
    mouseHide();
    drawBox(x - 2, y + 8, x + width - 2, y + height + 2, faceColour, faceColour, solidFill);
    OutTextXY(x, y, text);
    OutTextXY(x + 1, y, text);
    mouseShow();
}

void markCurrentPlayer(const std::string &state)
{
    const Rect &panel = panelRect[gameState.currentPlayer];
    mouseHide();
    SetLineStyle(dottedLine, 0, thickWidth);
    SetColor(state == markerOn ? inkColour : faceColour);
    Rectangle(panel.x1 + 3, panel.y1 + 3, panel.x2 - 3, panel.y2 - 3);
    SetLineStyle(solidLine, 0, normWidth);
    for (int i = 1; i <= gameState.playerCount; ++i) {
        buttons[passButton(i)].active = i == gameState.currentPlayer;
        drawButton(passButton(i));
    }
    mouseShow();
}

void showTilesLeft()
{
    const std::string count = "Tiles Left: " + std::to_string(gameState.tilesInBag);
    if (gameState.computerSolo)
        showMessage("COMPUTER SOLO", "Click to Terminate", count);
    else
        showMessage(count, "", "");
}
