// SPDX-License-Identifier: GPL-3.0-or-later
// The hall-of-fame table: its file, who qualifies, the sort.
#include "game/hall.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "base/datafiles.h"
#include "base/text.h"
#include "platform/clock.h"

namespace
{

constexpr int longestName = 10;
constexpr int longestDate = 15;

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

} // namespace

void readHallTable(HallEntry entries[13])
{
    openForReading(dataFile, dataDirectory, hallFileName(gameState.playerCount));
    for (int i = 1; i <= hallTableSize; i++) {
        entries[i].name = readLine(dataFile, longestName);
        entries[i].date = readLine(dataFile, longestDate);
        entries[i].score = static_cast<int16_t>(readNumberLine(dataFile));
    }
    closeFile(dataFile);
}

void writeHallTable(const HallEntry entries[13])
{
    openForWriting(dataFile, dataDirectory, hallFileName(gameState.playerCount));
    for (int i = 1; i <= hallTableSize; i++) {
        writeLine(dataFile, entries[i].name);
        writeLine(dataFile, entries[i].date);
        writeLine(dataFile, numberText(entries[i].score));
    }
    closeFile(dataFile);
}

// An equal score does not enter; computer opponents and players who took a
// hint never do.
bool hallQualifies(const Player &player, const HallEntry &last)
{
    return player.score > last.score && !player.hintUsed && !isComputerName(player.name);
}

void addHallEntry(const Player &player, HallEntry entries[13])
{
    entries[hallTableSize].name = oneLine(leftPart(player.name, longestName));
    entries[hallTableSize].date = todayText();
    entries[hallTableSize].score = player.score;
    sortHallEntries(entries);
}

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
    for (int i = 1; i <= hallTableSize - 1; i++)
        for (int j = i + 1; j <= hallTableSize; j++)
            if (entries[i].score < entries[j].score) std::swap(entries[i], entries[j]);
}
