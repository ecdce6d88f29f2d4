// SPDX-License-Identifier: GPL-3.0-or-later
// Player entry and the graphic line editor.
#include "frontend/players.h"

#include <string>

#include "base/sound.h"
#include "base/text.h"
#include "game/state.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "screen/boxes.h"

namespace
{

constexpr char enterKey = 13;
constexpr char backspaceKey = 8;
// Every character counts as this many pixels for a field, whatever the
// font's own width.
constexpr int cellWidth = 12;
constexpr int longestName = 10;

void drawEntryScreen()
{
    mouseHide();
    ClearViewPort();
    SetTextStyle(2, 0, 7);
    drawBox(150, 80, 490, 330, 14, 1, solidFill);
    SetColor(12);
    SetLineStyle(solidLine, 0, thickWidth);
    Rectangle(155, 85, 485, 325);
    SetLineStyle(solidLine, 0, normWidth);

    const std::string heading = "Enter Names of Players :";
    int x = 320 - TextWidth(heading) / 2;
    SetColor(15);
    OutTextXY(x, 100, heading);
    OutTextXY(x + 1, 100, heading);

    SetColor(14);
    SetTextStyle(2, 0, 5);
    OutTextXY(118, 350, "(Type name starting with COMP for a computer-opponent)");
    SetTextStyle(2, 0, 7);
    for (int n = 1; n <= 4; n++) {
        players[n].name.clear();
        OutTextXY(200, 110 + 40 * n, "Player #" + numberText(n));
    }
}

bool everyoneIsComputer()
{
    for (int n = 1; n <= gameState.playerCount; n++)
        if (!isComputerName(players[n].name)) return false;
    return true;
}

} // namespace

void drawField(int x, int y, int background, int colour, const std::string &text)
{
    SetFillStyle(solidFill, background);
    Bar(x, y - 1, x + cellWidth * static_cast<int>(text.size()), y + 30);
    SetColor(colour);
    OutTextXY(x, y + 3, text);
}

std::string editLine(int x, int y, int background, int colour, int maxLength,
                     const std::string &allowed, bool afterFullLine)
{
    if (maxLength < 0) maxLength = 0;
    if (maxLength > 255) maxLength = 255;
    const std::string accepted = allowed + backspaceKey;
    drawField(x, y, background, colour, repeatChar(' ', maxLength + 1));
    std::string text;
    int position = 0;
    if (maxLength > 0) offerTyping(maxLength);
    while (maxLength > 0) {
        drawField(x + 4 + cellWidth * position, y, background, colour, "_");
        char key = upperChar(static_cast<char>(getKey()));
        // The line before ended at its last letter, while the hand was
        // going for Enter: that Enter is the earlier line's.
        bool lateEnter = afterFullLine && key == enterKey;
        afterFullLine = false;
        if (lateEnter) continue;
        if (key == enterKey) break;
        if (allowed != "ALL" && accepted.find(key) == std::string::npos) {
            beep(60, 250);
            continue;
        }
        if (key == backspaceKey) {
            if (position > 0) {
                // A glyph is narrower than its cell, so the cell alone would
                // leave part of it: blank what the glyph covered.
                int glyphEnd = x + 4 + TextWidth(text);
                text.pop_back();
                SetFillStyle(solidFill, background);
                Bar(x + 4 + TextWidth(text), y - 1, glyphEnd, y + 30);
                drawField(x + 4 + cellWidth * position, y, background, colour, " ");
                position--;
            }
            continue;
        }
        text.push_back(key);
        drawField(x + 4, y, background, colour, text);
        // A full field ends without waiting for Enter.
        if (static_cast<int>(text.size()) == maxLength) break;
        position++;
    }
    if (maxLength > 0) offerTyping(0);
    drawField(x + 4, y, background, colour, repeatChar(' ', 10));
    drawField(x + 4, y, background, colour, text);
    return text;
}

bool enterPlayers()
{
    drawEntryScreen();
    gameState.playerCount = 0;
    bool full = false;
    for (int n = 1; n <= 4; n++) {
        std::string text = editLine(320, 106 + 40 * n, 1, 14, longestName, "ALL", full);
        full = static_cast<int>(text.size()) == longestName;
        players[n].name = trimLeft(trimRight(upperCase(text)));
        // A name of blanks counts: the count looks at the text as typed.
        if (text.empty()) break;
        gameState.playerCount++;
    }
    SetTextStyle(2, 0, 5);
    if (gameState.playerCount < 2) {
        SetColor(14);
        OutTextXY(190, 400, " At Least 2 Players Are Required ...");
        errorBuzz();
        delayMs(3000);
        ClearViewPort();
        // The hide of this screen is balanced by the new game's show; the
        // title gets none, so the pointer would stay hidden through the
        // first turn of the next game.
        mouseShow();
        return false;
    }
    gameState.computerSolo = everyoneIsComputer();
    return true;
}
