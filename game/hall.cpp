// The hall of fame: reading, entering, rewriting and showing the table for
// the game's number of players.
#include "game/hall.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/datafiles.h"
#include "base/text.h"
#include "game/record.h"
#include "game/state.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "screen/boxes.h"
#include "screen/buttons.h"
#include "screen/gamescreen.h"
#include "screen/pictures.h"
#include "base/sound.h"

namespace
{

constexpr int tableSize = 12;
constexpr int longestName = 10;
constexpr int longestDate = 15;
constexpr int hallButton = 1;

// The box over the board: 8 pixels inside its first and last columns,
// 12 pixels inside its first and last rows.
constexpr int boxX1 = 28, boxY1 = 55, boxX2 = 360, boxY2 = 333;

void readHallTable(HallEntry entries[13])
{
    openForReading(dataFile, dataDirectory, hallFileName(gameState.playerCount));
    for (int i = 1; i <= tableSize; i++) {
        entries[i].name = readLine(dataFile, longestName);
        entries[i].date = readLine(dataFile, longestDate);
        entries[i].score = static_cast<int16_t>(readNumberLine(dataFile));
    }
    closeFile(dataFile);
}

void writeHallTable(const HallEntry entries[13])
{
    openForWriting(dataFile, dataDirectory, hallFileName(gameState.playerCount));
    for (int i = 1; i <= tableSize; i++) {
        writeLine(dataFile, entries[i].name);
        writeLine(dataFile, entries[i].date);
        writeLine(dataFile, numberText(entries[i].score));
    }
    closeFile(dataFile);
}

// An equal score does not enter; computer opponents and players who took a
// hint never do.
bool qualifies(const Player &player, const HallEntry &last)
{
    return player.score > last.score && !player.hintUsed && !isComputerName(player.name);
}

std::string todayText()
{
    CalendarDate d = todayDate();
    return hallDateText(d.year, d.month, d.day);
}

// A name typed with Ctrl+Enter holds a line feed, which would split its line
// in the file and shift every line after it: the next read of the table would
// take a name for a score.
std::string oneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

void enterPlayer(const Player &player, HallEntry entries[13])
{
    delayMs(1500);
    showMessage(player.name + " Just Entered", "The Hall of Fame", "");
    soundEffect(6);
    entries[tableSize].name = oneLine(leftPart(player.name, longestName));
    entries[tableSize].date = todayText();
    entries[tableSize].score = player.score;
    sortHallEntries(entries);
    writeHallTable(entries);
    recordHall(gameState.playerCount, player.name, player.score);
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
    for (int i = 1; i <= tableSize; i++) {
        const HallEntry &entry = entries[i];
        int y = boxY1 + 50 + 16 * i;
        std::string padding = repeatChar(' ', longestName - static_cast<int>(entry.name.size()));
        OutTextXY(boxX1 + 12, y,
                  padNumber(static_cast<int16_t>(i), ' ', 2) + ". " + entry.name + padding);
        OutTextXY(boxX1 + 160, y, entry.date + " " + padNumber(entry.score, '0', 4));
    }
}

} // namespace

std::string hallFileName(int playerCount)
{
    return "HALL" + numberText(playerCount) + ".SCR";
}

std::string hallDateText(int year, int month, int day)
{
    static const char *const months[13] = {"",    "JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                           "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    const char *monthText = month >= 1 && month <= 12 ? months[month] : "";
    return padNumber(static_cast<int16_t>(day), ' ', 2) + "/" + monthText + "/" + numberText(year);
}

// Equal scores are never swapped directly, but other swaps may still change
// their order; the file keeps whatever order this gives.
void sortHallEntries(HallEntry entries[13])
{
    for (int i = 1; i <= tableSize - 1; i++)
        for (int j = i + 1; j <= tableSize; j++)
            if (entries[i].score < entries[j].score) std::swap(entries[i], entries[j]);
}

void enterHallOfFame()
{
    // Another game in the same folder waits from our read to our last
    // rewrite, so that it enters its players into our table, not the old one.
    lockFolderOf(dataDirectory + hallFileName(gameState.playerCount));
    HallEntry entries[13];
    readHallTable(entries);
    // Each player is compared with the table the players before left.
    for (int p = 1; p <= gameState.playerCount; p++)
        if (qualifies(players[p], entries[tableSize])) enterPlayer(players[p], entries);
    unlockFolder();
    delayMs(500);
}

void showHallOfFame()
{
    applyButtonMask("211111001111");
    mouseHide();
    std::vector<uint8_t> saved(ImageSize(boxX1, boxY1, boxX2, boxY2));
    GetImage(boxX1, boxY1, boxX2, boxY2, saved.data());
    drawHallTable();
    showMessage("Click On", "HALL OF FAME", "to Exit");
    mouseShow();
    do {
        readKeyText(true);
    } while (!buttonActivated(hallButton, keyText));
    mouseHide();
    PutImage(boxX1, boxY1, saved.data(), 0);
    showTilesLeft();
    mouseShow();
}
