// SPDX-License-Identifier: GPL-3.0-or-later
// The program's spine: start-up, title menu, player entry, new games, the
// rounds of turns and the end of a game.
#include "app/mainloop.h"

#include "base/state.h"
#include "frontend/options.h"
#include "frontend/players.h"
#include "frontend/startup.h"
#include "frontend/state.h"
#include "frontend/title.h"
#include "game/newgame.h"
#include "game/random.h"
#include "game/record.h"
#include "game/state.h"
#include "screen/buttons.h"
#include "screen/deal.h"
#include "screen/state.h"
#include "turns/animation.h"
#include "turns/endgame.h"
#include "turns/human.h"
#include "turns/state.h"

namespace
{

// Where the loop goes next; endChoice picks one of these after a game.
enum class Step { startUp, title, entry, newGame, round };

void startUpPass()
{
    startUp();
    setUpScreen();
    readSettings();
}

void startNewGame()
{
    resetGame();
    layOutBoard();
    dealRacks();
    gameState.firstRound = true;
}

// A game of computer opponents alone ends after a round in which nobody
// acted, or when the user terminated it.
void endSoloGameIfDone()
{
    if (gameState.roundCount == 0 || !gameState.computerSolo) return;
    bool terminated = gameState.endChoice == soloTerminated;
    finalScoring();
    recordEnd(terminated ? "terminated" : "solo");
}

Step stepAfterRound()
{
    switch (gameState.endChoice) {
    case newPlayers: return Step::entry;
    case samePlayers: return Step::newGame;
    case backToTitle: return Step::startUp;
    default: return Step::round;
    }
}

} // namespace

void resetProgramState()
{
    resetTurnsLayer();
    resetFrontendLayer();
    resetScreenLayer();
    resetGameLayer();
    resetBaseLayer();
}

int roundStartPlayer()
{
    if (!gameState.firstRound) return 1;
    gameState.firstRound = false;
    return randomInt(gameState.playerCount) + 1;
}

// The players below the drawn opener sit out the first round; a turn that
// ends the game ends the round at once.
void playRound(void (*turn)())
{
    gameState.turnActed = false;
    gameState.currentPlayer = uint8_t(roundStartPlayer());
    do {
        turn();
        gameState.currentPlayer += 1;
    } while (gameState.currentPlayer <= gameState.playerCount && gameState.endChoice == playOn);
    if (!gameState.turnActed) gameState.roundCount += 1;
}

[[noreturn]] void mainLoop()
{
    gameState.endChoice = playOn;
    calibrateDelay();
    Step step = Step::startUp;
    for (;;) {
        switch (step) {
        case Step::startUp:
            startUpPass();
            step = Step::title;
            break;
        case Step::title:
            titleMenu();
            step = Step::entry;
            break;
        case Step::entry: step = enterPlayers() ? Step::newGame : Step::title; break;
        case Step::newGame:
            startNewGame();
            step = Step::round;
            break;
        case Step::round:
            playRound(playTurn);
            endSoloGameIfDone();
            step = stepAfterRound();
            break;
        }
    }
}
