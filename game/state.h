// SPDX-License-Identifier: GPL-3.0-or-later
// The game's global records: the board, the four players, the tile bag, the
// picture index and the counters of the game. They live for the whole run;
// every part of the program reads and changes them in place. They, the
// random generator's state (random.h) and the record's stream (record.h)
// are the game layer's whole state, all defined in state.cpp and given
// back their start values by resetGameLayer. Where they stand on the screen
// is the screen's business (screen/layout.h).
#pragma once

#include <cstdint>
#include <string>

// What a board square does.
enum SquareKind : uint8_t {
    Plain = 0,
    Add = 1, // operator squares 1..4: only that operation fits
    Subtract = 2,
    Multiply = 3,
    Divide = 4,
    Double = 5, // the score of a tile placed here counts twice
    Triple = 6, // ... three times
};

struct Cell {
    int8_t value = -1; // the tile 0..90, or -1 when empty
    uint8_t kind = 0;  // SquareKind
};

struct Player {
    int8_t rack[8] = {};   // slots 1..7: tile 0..90 or -1 when empty (0 unused)
    std::string name;      // at most 10 characters; "COMP..." is a computer opponent
    int16_t score = 0;     // may go negative through the end-of-game penalty
    bool hintUsed = false; // asked for a hint in this game: no hall of fame
};

// What comes after the round that is running: gameState.endChoice.
enum EndChoice : uint8_t {
    playOn = 0,         // the game goes on
    newPlayers = 1,     // a new game, its players entered anew
    samePlayers = 2,    // a new game of the same players
    backToTitle = 3,    // the start-up pass and the title
    soloTerminated = 4, // the user ended a game of computers alone; its final
                        // scoring then asks what comes next
};

struct GameState {
    bool firstRound = false;    // the first round's starting player is not yet drawn
    uint8_t tilesInBag = 0;     // 0..106, bag slots that hold a tile
    uint8_t currentPlayer = 1;  // 1..playerCount while a turn runs
    uint8_t playerCount = 0;    // 2..4, set by player entry
    uint8_t placedThisTurn = 0; // placements since the turn began or the last new tile
    uint8_t endChoice = playOn; // EndChoice: set as a game ends, back to playOn by resetGame
    uint8_t roundCount = 0;     // rounds without action (computer-only games)
    bool moveValid = false;     // the last placement test succeeded
    bool computerTurn = false;  // the player to move is a computer opponent
    bool computerSolo = false;  // every player of the game is a computer opponent
    bool turnActed = false;     // someone placed (or a human exchanged) this round
};

// board[column][row], both 1..14 (index 0 unused). Kinds set by layOutBoard
// for every new game, values by the deal and every placement.
extern Cell board[15][15];
// players[1..4] (index 0 unused), always all four whatever playerCount is.
// Names set by player entry, racks and scores by every game.
extern Player players[5];
// tileBag[1..106]: v while tile v is in the bag, -(v + 10) once drawn. Filled
// by resetGame for every new game, emptied by every draw.
extern int8_t tileBag[107];
// Tile value 0..97 -> picture 1..47 (47 for values that are no tile). Set by
// setUpScreen at every start-up pass, fixed after it.
extern uint8_t tilePictureIndex[98];
// The counters of the game and the turn: each field says its own.
extern GameState gameState;

// Back to the start of a run: every record as the program starts with it,
// the generator at its unseeded state, the record switched off (its stream
// is the caller's of startRecord, who closes it).
void resetGameLayer();

Cell &cellOf(int column, int row);
Player &currentPlayerRecord();
// The name marks a computer opponent: its first four characters are "COMP".
bool isComputerName(const std::string &name);
