// SPDX-License-Identifier: GPL-3.0-or-later
// The program's one random generator, seeded from the time of day at every
// start-up pass; the same seed gives the same game.
#pragma once

#include <cstdint>

// The generator's whole state: set by seedRandom at every start-up pass,
// advanced by every draw; pcgStartState until the first seed. Defined in
// game/state.cpp, reset by resetGameLayer.
inline constexpr uint64_t pcgStartState = 0x853c49e6748fea9bULL;
extern uint64_t pcgState;

void seedRandom(uint32_t seed);
// A uniform whole number 0..n - 1 (n >= 1).
int randomInt(int n);
// A uniform real number in [0, 1).
double randomReal();
