// SPDX-License-Identifier: GPL-3.0-or-later
// The 50-point bonus: paid, shown and heard at the seventh placement
// counted since the turn began or the last new tile.
#include "turns/bonus.h"

#include <string>

#include "base/sound.h"
#include "game/record.h"
#include "game/state.h"
#include "platform/clock.h"
#include "screen/boxes.h"
#include "screen/gamescreen.h"

void checkBonus()
{
    if (gameState.placedThisTurn < 7) return;
    showMessage(std::string(gameState.computerTurn ? "I" : "You") + " have just won",
                "a 50-points Bonus", "");
    soundEffect(6);
    delayMs(1000);
    changeScore(50);
    tellBonus();
    gameState.placedThisTurn = 0;
    showTilesLeft();
}
