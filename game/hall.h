// The hall of fame: the twelve best final scores of human players, one
// table for each number of players.
#pragma once

#include <cstdint>
#include <string>

struct HallEntry {
    int16_t score = 0;
    std::string name;  // at most 10 characters
    std::string date;  // at most 15 characters
};

// "HALL2.SCR" .. "HALL4.SCR".
std::string hallFileName(int playerCount);
// " 9/OCT/1997" for the 9th of October 1997.
std::string hallDateText(int year, int month, int day);
// The exchange sort, highest score first.
void sortHallEntries(HallEntry entries[13]); // entries 1..12
void enterHallOfFame();
void showHallOfFame();
