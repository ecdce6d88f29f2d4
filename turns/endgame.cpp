// SPDX-License-Identifier: GPL-3.0-or-later
// The end of a game: the penalties of the racks, the hall of fame and the
// question of what comes next.
#include "turns/endgame.h"

#include <cstdint>

#include "base/sound.h"
#include "frontend/halloffame.h"
#include "game/record.h"
#include "game/rules.h"
#include "game/state.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/mouse.h"
#include "screen/boxes.h"
#include "screen/gamescreen.h"

// The racks are taken as they stand: the player whose turn ended the game
// has not refilled.
void finalScoring()
{
    showMessage("Calculating", " Final Score ...", "");
    soundEffect(5);
    delayMs(200);
    for (int p = 1; p <= gameState.playerCount; p++) {
        gameState.currentPlayer = uint8_t(p);
        changeScore(int16_t(-rackPenalty(p)));
        soundEffect(2);
        delayMs(100);
    }
    recordFinal();
    enterHallOfFame();
    showHallOfFame();
    if (askYesNo("Want A New Game ?") == yesAnswer) {
        gameState.endChoice = askYesNo("Same Players ?") == yesAnswer ? samePlayers : newPlayers;
        mouseHide();
    } else {
        gameState.endChoice = backToTitle;
        mouseHide();
        ClearViewPort();
    }
    // The round loop then ends after the turn that called this.
    gameState.currentPlayer = gameState.playerCount;
}
