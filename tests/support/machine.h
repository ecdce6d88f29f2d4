// A fresh headless machine with the graphics started, for the tests of the
// screen and of the front end.
#pragma once

#include "game/state.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "screen/buttons.h"
#include "screen/pictures.h"

// Graphics started with our font, colour roles set, nothing drawn.
inline void startMachine()
{
    headlessReset();
    InitGraph(KORVELIN_SOURCE_DIR "/data/");
    setColourRoles();
}

// The game screen's rectangles and buttons for a game of playerCount
// players with currentPlayer to move; nothing drawn.
inline void startGameScreen(int playerCount, int currentPlayer)
{
    startMachine();
    gameState = GameState{};
    gameState.playerCount = uint8_t(playerCount);
    gameState.currentPlayer = uint8_t(currentPlayer);
    setUpScreen();
}
