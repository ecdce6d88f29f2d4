// The main loop: start-up, title, entry, games, rounds, final score.
#pragma once

#include <cstdint>

// The whole program after the platform's own start-up; never returns.
[[noreturn]] void mainLoop();
// Penalties, hall of fame, "Want A New Game ?"; leaves endChoice at 1, 2 or 3.
void finalScoring();

// The player who opens a round: drawn at random in a game's first round
// (clearing firstRound), player 1 in every later round.
int roundStartPlayer();
// One round: turnActed cleared, turn() for each player from the round's
// first one until the last player or until a turn ends the game, then a
// round without action counted. The main loop passes playTurn.
void playRound(void (*turn)());
// The sum of the tiles on the player's rack (empty slots add nothing).
int16_t rackPenalty(int player);
