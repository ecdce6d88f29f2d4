// SPDX-License-Identifier: GPL-3.0-or-later
// The speaker's square wave as the audio thread renders it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/sdl/sdl_backend.h"

namespace
{

std::vector<int16_t> render(SquareVoice &voice, int frequency, int count)
{
    std::vector<int16_t> samples(count);
    fillSquareWave(voice, frequency, samples.data(), count);
    return samples;
}

int signChanges(const std::vector<int16_t> &samples)
{
    int changes = 0;
    for (size_t i = 1; i < samples.size(); ++i)
        if ((samples[i] > 0) != (samples[i - 1] > 0)) ++changes;
    return changes;
}

// The largest step of the loudness from one sample to the next: a click is
// a sudden step, a square wave's own edges keep the loudness.
int largestLoudnessStep(const std::vector<int16_t> &samples)
{
    int largest = 0;
    for (size_t i = 1; i < samples.size(); ++i)
        largest = std::max(largest, std::abs(std::abs(samples[i]) - std::abs(samples[i - 1])));
    return largest;
}

TEST(SquareWave, SilenceIsZero)
{
    SquareVoice voice;
    for (int16_t s : render(voice, 0, 1000))
        EXPECT_EQ(s, 0);
}

TEST(SquareWave, PlaysTheFrequencyAtFullLoudnessAfterTheRamp)
{
    for (int hz : {105, 440, 1000, 2000}) {
        SquareVoice voice;
        render(voice, hz, 480); // past the 2 ms ramp
        std::vector<int16_t> second = render(voice, hz, 48000);
        EXPECT_NEAR(signChanges(second), 2 * hz, 2) << hz;
        for (int16_t s : second)
            ASSERT_EQ(std::abs(s), squareAmplitude) << hz;
    }
}

TEST(SquareWave, StartsAndStopsWithoutClicks)
{
    SquareVoice voice;
    std::vector<int16_t> start = render(voice, 2000, 200);
    EXPECT_LT(std::abs(start[0]), squareAmplitude / 50);
    EXPECT_LE(largestLoudnessStep(start), squareAmplitude / 50);
    EXPECT_EQ(std::abs(start[150]), squareAmplitude);

    std::vector<int16_t> stop = render(voice, 0, 200);
    EXPECT_LE(largestLoudnessStep(stop), squareAmplitude / 50);
    EXPECT_GT(std::abs(stop[0]), squareAmplitude * 9 / 10);
    for (size_t i = 100; i < stop.size(); ++i)
        EXPECT_EQ(stop[i], 0);
}

TEST(SquareWave, ChangesPitchWithoutAGap)
{
    // Tones that follow each other without a gap, as in the error buzz.
    SquareVoice voice;
    render(voice, 105, 1920);
    std::vector<int16_t> next = render(voice, 110, 1920);
    for (int16_t s : next)
        ASSERT_EQ(std::abs(s), squareAmplitude);
    EXPECT_NEAR(signChanges(next), 2 * 110 * 1920 / 48000, 2);
}

TEST(SquareWave, AFrequencyBeyondHearingStaysBounded)
{
    SquareVoice voice;
    for (int16_t s : render(voice, 1000000, 4800))
        ASSERT_LE(std::abs(s), squareAmplitude);
}

} // namespace
