// SPDX-License-Identifier: GPL-3.0-or-later
// A tile's flight: its path along the longer axis, one wait a step and no
// trail left, the speed word's step delay, the calibration against the
// clock across midnight, and the pointer's slow glide.
#include <gtest/gtest.h>

#include <vector>

#include "base/settings.h"
#include "game/state.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "platform/mouse.h"
#include "screen/layout.h"
#include "tests/support/machine.h"
#include "turns/animation.h"

namespace
{

// Checks tile flights, the speed words, the delay calibration and the pointer's glide on a
// headless machine with a virtual clock. Waits are measured as differences of headlessNowMs, so
// they can be compared exactly, and pictures are judged by reading pixels back. The fixtures reset
// the machine before each test. The pacing record is global, so the tests of flights, speed words
// and calibration set the fields they depend on before they act.
class Animation : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        resetMachine();
        // Corners are inclusive, so 0 to 23 is 24 pixels a side, the same size as the area
        // captured from (600, 440).
        tileImage.assign(ImageSize(0, 0, 23, 23), 0);
        behindImage.assign(ImageSize(0, 0, 23, 23), 0);
        // a tile of colour 12 over a background of colour 2
        SetFillStyle(solidFill, 12);
        Bar(600, 440, 623, 463);
        GetImage(600, 440, 623, 463, tileImage.data());
        // Filling the whole screen after the capture also wipes the drawn tile, so pixelsOf(12)
        // starts from zero.
        SetFillStyle(solidFill, 2);
        Bar(0, 0, 639, 479);
    }
    // Looks at the whole screen, so a trail shows up wherever it is: one whole tile is 24 * 24 =
    // 576 pixels, and any other count means leftovers or damage.
    int pixelsOf(int colour)
    {
        int n = 0;
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++)
                n += GetPixel(x, y) == colour;
        return n;
    }
    // Virtual ms that the flight waited.
    uint64_t flightWait(int x0, int y0, int x1, int y1)
    {
        uint64_t start = headlessNowMs();
        flyTile(x0, y0, x1, y1, tileImage.data(), behindImage.data());
        return headlessNowMs() - start;
    }
    std::vector<uint8_t> tileImage, behindImage;
};

TEST(RoundHalfAway, HalvesGoAwayFromZero)
{
    EXPECT_EQ(roundHalfAway(2.5), 3);
    EXPECT_EQ(roundHalfAway(-2.5), -3);
    EXPECT_EQ(roundHalfAway(2.49), 2);
    EXPECT_EQ(roundHalfAway(-0.4), 0);
    EXPECT_EQ(roundHalfAway(39.9), 40);
}

// The expected counts are the longer distance divided by 5, rounded down, whatever its sign: 4
// gives 0, 5 gives 1, and (-12, 300) gives 300 / 5 = 60.
TEST(FlightPath, StepsFollowTheLongerAxis)
{
    struct Case {
        int dx, dy, steps;
    };
    for (Case c : {Case{4, 4, 0},
                   {-4, 3, 0},
                   {5, 0, 1},
                   {10, 0, 2},
                   {0, -10, 2},
                   {-12, 300, 60},
                   {300, 1, 60}}) {
        EXPECT_EQ(flightSteps(100, 100, 100 + c.dx, 100 + c.dy), c.steps) << c.dx << ", " << c.dy;
    }
    // ten pixels to the right: steps at x0, x0 + 5 and x0 + 10
    for (int i = 0; i <= 2; i++)
        EXPECT_EQ(stepPoint(100, 110, i, 2), 100 + 5 * i);
    // halves round away from zero, in both directions
    EXPECT_EQ(stepPoint(0, 7, 1, 2), 4);
    // Half of -7 is -3.5, which goes to -4.
    EXPECT_EQ(stepPoint(0, -7, 1, 2), -4);
    // With both ends equal, the point stays put at any step.
    EXPECT_EQ(stepPoint(50, 50, 3, 7), 50);
}

TEST_F(Animation, AFlightWaitsOnceForEachStepAndLeavesNoTrail)
{
    pacing.stepDelay = 7;
    // Ten pixels are two steps, but both ends count as positions, so there are three waits.
    EXPECT_EQ(flightWait(100, 100, 110, 100), 3u * 7);
    EXPECT_EQ(pixelsOf(12), 24 * 24);
    EXPECT_EQ(GetPixel(110, 100), 12);
    EXPECT_EQ(GetPixel(133, 123), 12);
    // Just left of the landed tile; the tile covered this pixel at its start, so it must have been
    // restored.
    EXPECT_EQ(GetPixel(109, 100), 2);

    // The longer axis is 300 pixels: 60 steps and 61 waits, 427 ms.
    EXPECT_EQ(flightWait(110, 100, 410, 250), 61u * 7);
    EXPECT_EQ(pixelsOf(12), 2 * 24 * 24) << "the first tile stays, the second lands whole";
    EXPECT_EQ(GetPixel(410, 250), 12);
    // A point under the tile in mid-flight: at x = 250 its top is at y = 170.
    EXPECT_EQ(GetPixel(250, 175), 2);
}

// Both axes move 4 pixels, which makes zero steps. The rule of one wait more than the steps does
// not hold here: no wait at all, yet the tile is drawn whole at its target.
TEST_F(Animation, AShortMoveIsNotAnimated)
{
    pacing.stepDelay = 7;
    EXPECT_EQ(flightWait(200, 200, 204, 196), 0u);
    EXPECT_EQ(GetPixel(204, 196), 12);
    EXPECT_EQ(pixelsOf(12), 24 * 24);
}

TEST_F(Animation, NoStepDelayMeansNoWaits)
{
    pacing.stepDelay = 0;
    EXPECT_EQ(flightWait(20, 20, 400, 300), 0u);
    EXPECT_EQ(GetPixel(400, 300), 12);
}

// The rows fit 1.9 times the base for SLOW and 0.3 times for FAST, rounded half away from zero and
// held to 255: 21 gives 39.9 and so 40, 135 gives 256.5 and so 255, and 255 FAST gives 76.5 and so
// 77.
TEST(SpeedRule, StepDelayFollowsTheSpeedWord)
{
    struct Case {
        int base;
        const char *speed;
        int step;
    };
    for (Case c : {Case{20, "SLOW", 38},
                   {20, "NORMAL", 20},
                   {20, "FAST", 6},
                   {21, "SLOW", 40},
                   {21, "FAST", 6},
                   {19, "SLOW", 36},
                   {19, "FAST", 6},
                   {134, "SLOW", 255},
                   {135, "SLOW", 255},
                   {255, "SLOW", 255},
                   {255, "FAST", 77},
                   {1, "FAST", 0}}) {
        pacing.baseDelay = uint8_t(c.base);
        // No row expects 99, so a call that leaves the step delay alone is caught.
        pacing.stepDelay = 99;
        applySpeedName(c.speed);
        EXPECT_EQ(pacing.stepDelay, c.step) << c.base << " " << c.speed;
    }
    pacing.stepDelay = 42;
    applySpeedName("QUICK");
    EXPECT_EQ(pacing.stepDelay, 42) << "an unknown word changes nothing";
}

TEST(Calibration, TheClockCountsHundredthsOfTheDay)
{
    resetMachine();
    ASSERT_TRUE(headlessSetStart("2026-03-04 12:34:56.78"));
    // 12:34:56.78 is 45296.78 seconds into the day. One hundredth more is allowed for time passing
    // before the read.
    uint32_t t = clockHundredths();
    EXPECT_GE(t, 4529678u);
    EXPECT_LE(t, 4529679u);
}

// The second start is 0.2 seconds before midnight, so the count of hundredths falls back to zero
// during the measurement; a plain difference would go wrong there.
TEST(Calibration, GivesAStepOfAtMostNineteenAndEndsAcrossMidnight)
{
    for (const char *start : {"2026-01-01 12:00:00.00", "2026-01-01 23:59:59.80"}) {
        SCOPED_TRACE(start);
        resetMachine();
        ASSERT_TRUE(headlessSetStart(start));
        // Cleared so that the result cannot be left over from the round before.
        pacing.baseDelay = 0;
        calibrateDelay();
        EXPECT_GE(pacing.baseDelay, 13);
        EXPECT_LE(pacing.baseDelay, 19);
        // about half a second, not a whole day
        EXPECT_LT(headlessNowMs(), 2000u);
        EXPECT_GE(headlessNowMs(), 500u);
    }
}

class Glide : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        resetMachine();
        gameState.playerCount = 2;
        gameState.currentPlayer = 2;
        // slot 3 of player 2: (460, 153) - (483, 176), target (472, 177)
        slotRect[2][3] = Rect{460, 153, 483, 176};
    }
    // The pointer is placed before the clock is read, so only the glide is timed. The time
    // includes a fixed cost, which the tests cancel by comparing with a "FAST" call.
    uint64_t glideTime(int fromX, int fromY, const char *mode)
    {
        mouseMoveTo(fromX, fromY);
        uint64_t start = headlessNowMs();
        glidePointerToSlot(3, mode);
        return headlessNowMs() - start;
    }
};

TEST_F(Glide, TheSlowGlideMovesOnePixelPer5Ms)
{
    uint64_t jump = glideTime(462, 170, "FAST");
    EXPECT_EQ(mouseX(), 472);
    EXPECT_EQ(mouseY(), 177);
    // ten pixels along the longer axis: eleven moves of 5 ms
    uint64_t glide = glideTime(462, 170, "SLOW");
    EXPECT_EQ(mouseX(), 472);
    EXPECT_EQ(mouseY(), 177);
    // From (462, 170) to (472, 177) the longer axis is 10 pixels; counting both ends gives 11
    // moves, 55 ms.
    EXPECT_EQ(glide - jump, 11u * 5);
}

// Starting on the target, even "SLOW" must cost no more than a jump, so not one 5 ms move is made.
TEST_F(Glide, NothingHappensWhenThePointerIsThere)
{
    uint64_t jump = glideTime(400, 100, "FAST");
    uint64_t stay = glideTime(472, 177, "SLOW");
    EXPECT_EQ(stay, jump) << "only the two position reads";
    EXPECT_EQ(mouseX(), 472);
    EXPECT_EQ(mouseY(), 177);
}

} // namespace
