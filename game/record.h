// The game record: one JSON line per event of a game, for an independent
// referee. The headless twin and the room open a record file; a backend that
// follows the game (who is to act) is handed every line as well. With neither
// every call here does nothing.
#pragma once

#include <cstdio>
#include <string>

// Where the record goes; null (the real game) records nothing.
extern std::FILE *recordFile;

void recordGame();                      // a new game's board is laid out
void recordDeal(int player);            // after the player's rack is dealt
void recordTurn();                      // at the start of every turn
// Before a placement of the tile of the slot on (column, row): the rack and
// board as they are just before it.
void recordPlace(int slot, int tile, int column, int row);
void recordNewTile(int slot, int tile);
void recordGiveBack(int slot, int tile, const char *why); // "exchange" | "change"
void recordTurnEnd();                   // after the end-of-turn refill
void recordFinal();                     // after the penalties
void recordHall(int playerCount, const std::string &name, int score);
void recordEnd(const char *why);        // "quit" | "solo" | "terminated"
