// SPDX-License-Identifier: GPL-3.0-or-later
// The hall-of-fame table: the twelve best final scores of human players, one
// table for each number of players, read from and written to its file.
#pragma once

#include <cstdint>
#include <string>

#include "game/state.h"

struct HallEntry {
    int16_t score = 0;
    std::string name; // at most 10 characters
    std::string date; // at most 15 characters
};

// Entries of a table, 1..12.
constexpr int hallTableSize = 12;

// "HALL2.SCR" .. "HALL4.SCR".
std::string hallFileName(int playerCount);
// " 9/OCT/1997" for the 9th of October 1997.
std::string hallDateText(int year, int month, int day);
// The exchange sort, highest score first.
void sortHallEntries(HallEntry entries[13]); // entries 1..12
// The table of the game's number of players from its file, and back.
void readHallTable(HallEntry entries[13]);
void writeHallTable(const HallEntry entries[13]);
// The player's final score earns a place above the last entry.
bool hallQualifies(const Player &player, const HallEntry &last);
// The player in place of the last entry, dated today, and the table sorted.
void addHallEntry(const Player &player, HallEntry entries[13]);
