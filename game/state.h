// The game's global records: the board, the four players, the tile bag, the
// picture index and the counters of the game. They live for the whole run;
// every part of the program reads and changes them in place.
#pragma once

#include <cstdint>
#include <string>

#include "base/rect.h"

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
    Rect rect;         // screen rectangle, 24 x 24; set by setUpScreen
    int8_t value = -1; // the tile 0..90, or -1 when empty
    uint8_t kind = 0;  // SquareKind
};

struct Player {
    Rect slotRect[8];      // slots 1..7 (0 unused); set by setUpScreen
    int8_t rack[8];        // slots 1..7: tile 0..90 or -1 when empty (0 unused)
    std::string name;      // at most 10 characters; "COMP..." is a computer opponent
    int16_t score = 0;     // may go negative through the end-of-game penalty
    Rect panelRect;        // the player's panel on the right; set by setUpScreen
    bool hintUsed = false; // asked for a hint in this game: no hall of fame
};

struct GameState {
    bool firstRound = false;    // the first round's starting player is not yet drawn
    uint8_t tilesInBag = 0;     // 0..106, bag slots that hold a tile
    uint8_t currentPlayer = 1;  // 1..playerCount while a turn runs
    uint8_t playerCount = 0;    // 2..4, set by player entry
    uint8_t placedThisTurn = 0; // placements since the turn began or the last new tile
    uint8_t endChoice = 0;      // 0 play on, 1 new players, 2 same players, 3 title
    uint8_t roundCount = 0;     // rounds without action (computer-only games)
    bool moveValid = false;     // the last placement test succeeded
    bool computerTurn = false;  // the player to move is a computer opponent
    bool computerSolo = false;  // every player of the game is a computer opponent
    bool turnActed = false;     // someone placed (or a human exchanged) this round
};

// board[column][row], both 1..14 (index 0 unused).
extern Cell board[15][15];
// players[1..4] (index 0 unused), always all four whatever playerCount is.
extern Player players[5];
// tileBag[1..106]: v while tile v is in the bag, -(v + 10) once drawn.
extern int8_t tileBag[107];
// Tile value 0..97 -> picture 1..47 (47 for values that are no tile).
extern uint8_t tilePictureIndex[98];
extern GameState gameState;

Cell &cellOf(int column, int row);
Player &currentPlayerRecord();
// The name marks a computer opponent: its first four characters are "COMP".
bool isComputerName(const std::string &name);
