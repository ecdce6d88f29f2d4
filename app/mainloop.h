// SPDX-License-Identifier: GPL-3.0-or-later
// The main loop: start-up, title, entry, games, rounds, final score.
#pragma once

#include <cstdint>

// The whole program after the platform's own start-up; never returns.
[[noreturn]] void mainLoop();

// Every layer's state back to where a run starts, top layer first: what a
// second run in the same process begins with. The platform's machine has a
// reset of its own (the headless twin's headlessReset); the main loop
// itself keeps nothing between calls.
void resetProgramState();

// The player who opens a round: drawn at random in a game's first round
// (clearing firstRound), player 1 in every later round.
int roundStartPlayer();
// One round: turnActed cleared, turn() for each player from the round's
// first one until the last player or until a turn ends the game, then a
// round without action counted. The main loop passes playTurn.
void playRound(void (*turn)());
