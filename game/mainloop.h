// The main loop: start-up, title, entry, games, rounds, final score.
#pragma once

// The whole program after the platform's own start-up; never returns.
[[noreturn]] void mainLoop();
// Penalties, hall of fame, "Want A New Game ?"; leaves endChoice at 1, 2 or 3.
void finalScoring();
