// SPDX-License-Identifier: GPL-3.0-or-later
// Every mutable global of the game layer, and its reset.
#include "game/state.h"

#include <algorithm>
#include <cstdio>

#include "game/random.h"
#include "game/record.h"

Cell board[15][15];
Player players[5];
int8_t tileBag[107];
uint8_t tilePictureIndex[98];
GameState gameState;
uint64_t pcgState = pcgStartState;
std::FILE *recordFile = nullptr;

void resetGameLayer()
{
    for (auto &column : board)
        std::fill(std::begin(column), std::end(column), Cell{});
    std::fill(std::begin(players), std::end(players), Player{});
    std::fill(std::begin(tileBag), std::end(tileBag), int8_t(0));
    std::fill(std::begin(tilePictureIndex), std::end(tilePictureIndex), uint8_t(0));
    gameState = GameState{};
    pcgState = pcgStartState;
    recordFile = nullptr;
}

Cell &cellOf(int column, int row)
{
    return board[column][row];
}

Player &currentPlayerRecord()
{
    return players[gameState.currentPlayer];
}

// Case-sensitive: player entry stores names in upper case, so a record
// holding "Comp1" is a human.
bool isComputerName(const std::string &name)
{
    return name.compare(0, 4, "COMP") == 0;
}
