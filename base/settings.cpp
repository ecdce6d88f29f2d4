// SPDX-License-Identifier: GPL-3.0-or-later
// The settings of the game and the speed rule of a tile's flight.
#include "base/settings.h"

#include <algorithm>
#include <cmath>

namespace
{

uint8_t scaledDelay(double factor)
{
    long scaled = std::lround(pacing.baseDelay * factor);
    return uint8_t(std::clamp<long>(scaled, 0, 255));
}

} // namespace

// A speed word that is none of the three leaves the step as it was.
void applySpeedName(const std::string &speed)
{
    if (speed == slowSpeed) {
        pacing.stepDelay = scaledDelay(1.9);
    } else if (speed == normalSpeed) {
        pacing.stepDelay = pacing.baseDelay;
    } else if (speed == fastSpeed) {
        pacing.stepDelay = scaledDelay(0.3);
    }
}

void applySpeed()
{
    applySpeedName(speedName);
}
