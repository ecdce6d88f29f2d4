// SPDX-License-Identifier: GPL-3.0-or-later
// The flight of a tile, the glide of the pointer and the timing calibration.
#include "turns/animation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/settings.h"
#include "base/sound.h"
#include "game/state.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/mouse.h"
#include "screen/gamescreen.h"
#include "screen/layout.h"

namespace
{

constexpr uint32_t hundredthsPerDay = 8640000;
// The longest NORMAL step, which every fast machine gets: the pace of a
// flight on the machines the game was made for (a 300-pixel flight of 61
// steps in about 1.2 seconds).
constexpr int longestBaseDelay = 19;

// Hundredths since t0, across midnight too: the clock starts again from 0
// there and the difference is taken round the day.
int32_t hundredthsSince(uint32_t t0)
{
    uint32_t now = clockHundredths();
    if (now < t0) now += hundredthsPerDay;
    return int32_t(now - t0);
}

// A slow machine gets the delay its passes give (13 ms for a few passes,
// 1 ms more per 943), but no machine more than 19 ms: a modern one makes
// millions of passes, which the unclamped rule would turn into seconds per
// step (and into garbage once the delay passes 8 bits).
uint8_t delayForPasses(uint32_t count)
{
    long measured = std::lround(count * 0.00106 + 13);
    return uint8_t(std::min<long>(measured, longestBaseDelay));
}

} // namespace

void captureBlock(int x, int y, void *image)
{
    GetImage(x, y, x + 23, y + 23, image);
}

int flightSteps(int x0, int y0, int x1, int y1)
{
    return std::max(std::abs(x1 - x0), std::abs(y1 - y0)) / 5;
}

int stepPoint(int from, int to, int i, int n)
{
    return from + roundHalfAway(double(to - from) * i / n);
}

int roundHalfAway(double v)
{
    return int(std::lround(v));
}

// Each step restores what was under the tile before the next one captures,
// so the tile leaves no trail.
void flyTile(int x0, int y0, int x1, int y1, void *tileImage, void *behindImage)
{
    int n = flightSteps(x0, y0, x1, y1);
    if (n > 0) {
        for (int i = 0; i <= n; i++) {
            int x = stepPoint(x0, x1, i, n);
            int y = stepPoint(y0, y1, i, n);
            captureBlock(x, y, behindImage);
            PutImage(x, y, tileImage, 0);
            if (pacing.stepDelay > 0) delayMs(pacing.stepDelay);
            PutImage(x, y, behindImage, 0);
        }
    }
    PutImage(x1, y1, tileImage, 0);
}

// The tile that lands is the rack's picture of it, which is the board's
// picture of that value, so the square is not drawn again.
void flyComputerTile(int player, int slot, int column, int row)
{
    std::vector<uint8_t> tileImage(ImageSize(0, 0, 23, 23));
    std::vector<uint8_t> behindImage(ImageSize(0, 0, 23, 23));
    const Rect &from = slotRect[player][slot];
    const Rect &to = squareRect[column][row];
    mouseHide();
    captureBlock(from.x1, from.y1, tileImage.data());
    clearRackSlot(slot);
    captureBlock(from.x1, from.y1, behindImage.data());
    flyTile(from.x1, from.y1, to.x1, to.y1, tileImage.data(), behindImage.data());
    mouseShow();
    soundEffect(1);
}

// One pixel per 5 ms along the longer axis, whatever the speed setting.
void glidePointerToSlot(int slot, const std::string &mode)
{
    int mx = mouseX();
    int my = mouseY();
    const Rect &target = currentSlotRect(slot);
    int tx = target.x1 + 12;
    int ty = target.y2 + 1;
    int n = std::max(std::abs(tx - mx), std::abs(ty - my));
    if (n == 0) return;
    if (mode != glideSlow) {
        mouseMoveTo(tx, ty);
        return;
    }
    for (int i = 0; i <= n; i++) {
        mouseMoveTo(stepPoint(mx, tx, i, n), stepPoint(my, ty, i, n));
        delayMs(5);
    }
}

// Just over half a second of busy passes; the inner count only burns time.
void calibrateDelay()
{
    uint32_t count = 0;
    uint32_t t0 = clockHundredths();
    int32_t elapsed;
    do {
        count += 1;
        volatile uint32_t busy = 1;
        while (busy < 20)
            busy = busy + 1;
        elapsed = hundredthsSince(t0);
    } while (elapsed <= 50);
    pacing.baseDelay = delayForPasses(count);
}

uint32_t clockHundredths()
{
    TimeOfDay t = timeOfDay();
    return uint32_t(t.hours) * 360000u + uint32_t(t.minutes) * 6000u + uint32_t(t.seconds) * 100u +
           uint32_t(t.hundredths);
}
