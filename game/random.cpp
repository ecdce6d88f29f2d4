// SPDX-License-Identifier: GPL-3.0-or-later
// The program's one random generator: PCG32 (O'Neill's permuted congruential
// generator, XSH RR output, 64-bit state, 32-bit results). It is small,
// fully deterministic and, unlike a plain congruential generator, gives
// well-mixed first results from neighbouring seeds, which matters because
// the seed is the time of day and the first draw picks the opening player.
#include "game/random.h"

namespace
{

constexpr uint64_t pcgMultiplier = 6364136223846793005ULL;
// Any odd increment selects one of the generator's streams; this is the
// customary default stream.
constexpr uint64_t pcgIncrement = 1442695040888963407ULL;

uint32_t nextRandom()
{
    uint64_t old = pcgState;
    pcgState = old * pcgMultiplier + pcgIncrement;
    uint32_t xorShifted = uint32_t(((old >> 18u) ^ old) >> 27u);
    uint32_t rotation = uint32_t(old >> 59u);
    return (xorShifted >> rotation) | (xorShifted << ((32u - rotation) & 31u));
}

} // namespace

void seedRandom(uint32_t seed)
{
    pcgState = 0;
    nextRandom();
    pcgState += seed;
    nextRandom();
}

// Results at or above the largest multiple of n are drawn again, so that
// every value 0..n - 1 is exactly equally likely.
int randomInt(int n)
{
    if (n <= 1) return 0;
    uint32_t range = uint32_t(n);
    uint32_t limit = uint32_t(0x100000000ULL - 0x100000000ULL % range);
    uint32_t r = nextRandom();
    while (limit != 0 && r >= limit)
        r = nextRandom();
    return int(r % range);
}

double randomReal()
{
    return nextRandom() / 4294967296.0;
}
