// SPDX-License-Identifier: GPL-3.0-or-later
// The game record: one JSON line per event of a game, for an independent
// referee. Only an entry point switches the file on (the headless twin, the
// browser's test mode). The calls that decide who may act (a game laid out,
// a turn begun or ended, a game scored or left) also tell the platform, as
// typed events (gameEventHappened in platform/system.h), for a backend that
// follows the game. With neither every call here does nothing.
//
// The tell calls below have no line of the record: they give the platform
// the rest of a turn's course (what was placed where and for how many
// points, a bonus, a pass, the hall of fame shown), for a backend that puts
// the game in words. Each is told once the change it tells is made.
#pragma once

#include <cstdio>
#include <string>

// Where the record goes; null (the real game) records nothing. Set by
// startRecord before the main loop starts, for the whole run; defined in
// game/state.cpp, switched off by resetGameLayer.
extern std::FILE *recordFile;

// Switches the record on: every event from now on goes to a new file at
// path. The stream, for the caller to check and close when the run ends, or
// null when the file cannot be made (the record stays off).
std::FILE *startRecord(const std::string &path);

void recordGame();           // a new game's board is laid out
void recordDeal(int player); // after the player's rack is dealt
void recordTurn();           // at the start of every turn
// Before a placement of the tile of the slot on (column, row): the rack and
// board as they are just before it.
void recordPlace(int slot, int tile, int column, int row);
void recordNewTile(int slot, int tile);
void recordGiveBack(int slot, int tile, const char *why); // "exchange" | "change"
void recordTurnEnd();                                     // after the end-of-turn refill
void recordFinal();                                       // after the penalties
void recordHall(int playerCount, const std::string &name, int score);
void recordEnd(const char *why); // "quit" | "solo" | "terminated"

// The current player put tile on (column, row) for points; called once the
// points are counted.
void tellPlaced(int tile, int column, int row, int points);
void tellBonus();             // the current player's bonus, counted
void tellGivenBack(int tile); // the tile has left the current player's rack
void tellPassed();            // the current player's turn ends with nothing done
struct HallEntry;
// The hall-of-fame table of playerCount-player games is shown: entries 1..12.
void tellHallShown(int playerCount, const HallEntry entries[13]);
