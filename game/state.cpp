#include "game/state.h"

Cell board[15][15];
Player players[5];
int8_t tileBag[107];
uint8_t tilePictureIndex[98];
GameState gameState;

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
