// The program's one random generator, seeded from the time of day at every
// start-up pass; the same seed gives the same game.
#pragma once

#include <cstdint>

void seedRandom(uint32_t seed);
// A uniform whole number 0..n - 1 (n >= 1).
int randomInt(int n);
// A uniform real number in [0, 1).
double randomReal();
