// SPDX-License-Identifier: GPL-3.0-or-later
// The placement rule, the score of a placement, the count of empty rack
// slots and the penalty of a rack at the end of a game.
#include "game/rules.h"

#include <cstdlib>

#include "game/state.h"

namespace
{

bool fitsSum(int value, int near, int far)
{
    return value == near + far;
}

bool fitsDifference(int value, int near, int far)
{
    return value == std::abs(near - far);
}

bool fitsProduct(int value, int near, int far)
{
    return value == near * far;
}

// No quotient is ever formed with a 0 on either side, so a 0 never fits a
// Divide square and 0 / n never counts.
bool fitsQuotient(int value, int near, int far)
{
    if (value == 0 || near == 0 || far == 0) return false;
    return near == value * far || far == value * near;
}

bool fitsLine(uint8_t kind, int value, int near, int far)
{
    switch (kind) {
    case Add: return fitsSum(value, near, far);
    case Subtract: return fitsDifference(value, near, far);
    case Multiply: return fitsProduct(value, near, far);
    case Divide: return fitsQuotient(value, near, far);
    default:
        return fitsSum(value, near, far) || fitsDifference(value, near, far) ||
               fitsProduct(value, near, far) || fitsQuotient(value, near, far);
    }
}

int kindMultiplier(uint8_t kind)
{
    if (kind == Double) return 2;
    if (kind == Triple) return 3;
    return 1;
}

bool onBoard(int column, int row)
{
    return column >= 1 && column <= 14 && row >= 1 && row <= 14;
}

} // namespace

// A line counts once however many operations fit it, so a valid placement
// scores value x (lines that fit) x the square's multiplier; a fitting 0
// scores 0 and is still valid.
int16_t placementScore(int column, int row, int value)
{
    gameState.moveValid = false;
    if (!onBoard(column, row) || cellOf(column, row).value >= 0) return 0;
    uint8_t kind = cellOf(column, row).kind;
    // right, left, up, down: the step to the near square of each line
    static const int steps[4][2] = {{1, 0}, {-1, 0}, {0, -1}, {0, 1}};
    int sum = 0;
    for (const auto &step : steps) {
        int nearColumn = column + step[0], nearRow = row + step[1];
        int farColumn = column + 2 * step[0], farRow = row + 2 * step[1];
        if (!onBoard(farColumn, farRow)) continue;
        int near = cellOf(nearColumn, nearRow).value;
        int far = cellOf(farColumn, farRow).value;
        if (near < 0 || far < 0) continue;
        if (fitsLine(kind, value, near, far)) {
            sum += value;
            gameState.moveValid = true;
        }
    }
    // At most 90 x 4 x 3 = 1080, well inside 16 bits.
    return int16_t(kindMultiplier(kind) * sum);
}

int emptySlotCount()
{
    const Player &player = currentPlayerRecord();
    int count = 0;
    for (int slot = 1; slot <= 7; slot++) {
        if (player.rack[slot] == -1) count++;
    }
    return count;
}

int16_t rackPenalty(int player)
{
    int penalty = 0;
    for (int slot = 1; slot <= 7; slot++) {
        if (players[player].rack[slot] > 0) penalty += players[player].rack[slot];
    }
    return int16_t(penalty);
}
