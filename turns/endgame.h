// The end of a game.
#pragma once

// Penalties, hall of fame, "Want A New Game ?"; leaves endChoice at 1, 2 or 3.
void finalScoring();
