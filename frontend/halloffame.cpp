// SPDX-License-Identifier: GPL-3.0-or-later
// The hall of fame on the screen: entering the players of a game that ended,
// and showing the table for the game's number of players.
#include "frontend/halloffame.h"

#include <cstdint>
#include <string>
#include <vector>

#include "base/datafiles.h"
#include "base/sound.h"
#include "base/text.h"
#include "game/hall.h"
#include "game/record.h"
#include "game/state.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/mouse.h"
#include "screen/boxes.h"
#include "screen/buttons.h"
#include "screen/gamescreen.h"
#include "screen/pictures.h"

namespace
{

constexpr int longestName = 10;

// The box over the board: 8 pixels inside its first and last columns,
// 12 pixels inside its first and last rows.
constexpr int boxX1 = 28, boxY1 = 55, boxX2 = 360, boxY2 = 333;

// The lock of the table's folder is held only while the table is read, and
// while it is read again, merged and replaced: never across a delay, a
// message or a tune, so that a game in the same folder waits for a file's
// rewrite, not for our entrants' fanfare.
bool qualifiesNow(const Player &player)
{
    lockFolderOf(dataDirectory + hallFileName(gameState.playerCount));
    HallEntry entries[13];
    readHallTable(entries);
    unlockFolder();
    return hallQualifies(player, entries[hallTableSize]);
}

// The table as it stands on the disk now, another game's entries included,
// with the player in it; false when the table no longer has a place for the
// score (another game entered better ones meanwhile).
bool mergeIntoTable(const Player &player)
{
    lockFolderOf(dataDirectory + hallFileName(gameState.playerCount));
    HallEntry entries[13];
    readHallTable(entries);
    bool entered = hallQualifies(player, entries[hallTableSize]);
    if (entered) {
        addHallEntry(player, entries);
        writeHallTable(entries);
    }
    unlockFolder();
    return entered;
}

void enterPlayer(const Player &player)
{
    delayMs(1500);
    showMessage(player.name + " Just Entered", "The Hall of Fame", "");
    soundEffect(6);
    if (mergeIntoTable(player)) recordHall(gameState.playerCount, player.name, player.score);
}

void drawHallTable()
{
    drawBox(boxX1, boxY1, boxX2, boxY2, inkColour, faceColour, solidFill);
    SetColor(inkColour);
    Rectangle(boxX1 + 3, boxY1 + 3, boxX2 - 3, boxY2 - 3);
    SetTextStyle(2, 0, 6);
    const std::string title = "***   Hall Of Fame   ***";
    int w = TextWidth(title);
    OutTextXY(194 - w / 2, boxY1 + 15, title);
    OutTextXY(195 - w / 2, boxY1 + 15, title);
    const std::string subtitle = "(" + numberText(gameState.playerCount) + "-Players Games)";
    OutTextXY(194 - TextWidth(subtitle) / 2, boxY1 + 40, subtitle);

    HallEntry entries[13];
    readHallTable(entries);
    tellHallShown(gameState.playerCount, entries);
    for (int i = 1; i <= hallTableSize; i++) {
        const HallEntry &entry = entries[i];
        int y = boxY1 + 50 + 16 * i;
        std::string padding = repeatChar(' ', longestName - static_cast<int>(entry.name.size()));
        OutTextXY(boxX1 + 12, y,
                  padNumber(static_cast<int16_t>(i), ' ', 2) + ". " + entry.name + padding);
        OutTextXY(boxX1 + 160, y, entry.date + " " + padNumber(entry.score, '0', 4));
    }
}

} // namespace

void enterHallOfFame()
{
    // Each player is compared with the table the players before left.
    for (int p = 1; p <= gameState.playerCount; p++)
        if (qualifiesNow(players[p])) enterPlayer(players[p]);
    delayMs(500);
}

void showHallOfFame()
{
    applyButtonMask(hallOfFameMask);
    mouseHide();
    std::vector<uint8_t> saved(ImageSize(boxX1, boxY1, boxX2, boxY2));
    GetImage(boxX1, boxY1, boxX2, boxY2, saved.data());
    drawHallTable();
    showMessage("Click On", "HALL OF FAME", "to Exit");
    mouseShow();
    offerButtonKeys({hallOfFameButton});
    do {
        readKeyText(true);
    } while (!buttonActivated(hallOfFameButton, keyText));
    offerButtonKeys({});
    mouseHide();
    PutImage(boxX1, boxY1, saved.data(), 0);
    showTilesLeft();
    mouseShow();
}
