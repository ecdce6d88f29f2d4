// SPDX-License-Identifier: GPL-3.0-or-later
// The sounds as the speaker plays them: the effects' clicks and the
// error's buzz, what sound off silences and what it keeps (the timing, the
// alarm and the tone), and the beep.
#include <gtest/gtest.h>

#include <vector>

#include "base/settings.h"
#include "base/sound.h"
#include "game/state.h"
#include "platform/headless/headless.h"
#include "tests/support/machine.h"

namespace
{

// Runs each sound against the headless platform and compares the tones it logged, and the time it
// took, with exact figures. The fixture resets the machine and turns sound on, then play() runs
// one sound and hands back its tones and length, and expectTones() compares them one by one.
// Length is checked apart from the tones, because pauses and silenced sounds take time without
// logging anything.
struct Expected {
    uint64_t start;
    int hz;
    uint64_t ms;
};

class Sound : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        resetMachine();
        soundOn = true;
    }
    // soundOn outlives the fixture, so a test that turned it off must not leave it off for
    // whatever runs next.
    void TearDown() override { soundOn = true; }
    // Runs the sound; its tones relative to its start and its whole length.
    template <typename F> std::vector<Expected> play(F sound, uint64_t &length)
    {
        // A test may call play() several times without a reset between, so earlier tones are
        // dropped and times are counted from start.
        headlessTones().clear();
        uint64_t start = headlessNowMs();
        sound();
        length = headlessNowMs() - start;
        std::vector<Expected> heard;
        for (const HeadlessTone &t : headlessTones())
            heard.push_back({t.t - start, t.hz, t.ms});
        return heard;
    }
    void expectTones(const std::vector<Expected> &heard, const std::vector<Expected> &expected)
    {
        // A differing count leaves only this function, before the loop could index past the
        // shorter list; the calling test goes on.
        ASSERT_EQ(heard.size(), expected.size());
        for (size_t i = 0; i < heard.size(); i++) {
            EXPECT_EQ(heard[i].start, expected[i].start) << "tone " << i;
            EXPECT_EQ(heard[i].hz, expected[i].hz) << "tone " << i;
            EXPECT_EQ(heard[i].ms, expected[i].ms) << "tone " << i;
        }
    }
};

TEST_F(Sound, ASoundEffectIsClicksEvery110Ms)
{
    for (int n : {0, 1, 3, 6}) {
        SCOPED_TRACE(n);
        uint64_t length = 0;
        auto heard = play([n] { soundEffect(n); }, length);
        std::vector<Expected> expected;
        // For n = 3 the clicks start at 0, 110 and 220 and the length is 330, so the last click
        // has its 80 ms pause too.
        for (int i = 0; i < n; i++)
            expected.push_back({uint64_t(110 * i), 2000, 30});
        expectTones(heard, expected);
        EXPECT_EQ(length, uint64_t(110 * n));
    }
}

TEST_F(Sound, TheErrorBuzzRisesWithoutGaps)
{
    uint64_t length = 0;
    auto heard = play([] { errorBuzz(); }, length);
    std::vector<Expected> expected;
    // Runs from 105 Hz at 0 ms to 175 Hz at 560 ms, each tone starting as the one before ends.
    for (int i = 1; i <= 15; i++)
        expected.push_back({uint64_t(40 * (i - 1)), 100 + 5 * i, 40});
    expectTones(heard, expected);
    EXPECT_EQ(length, 600u);
}

TEST_F(Sound, SoundOffIsSilentButKeepsTheTiming)
{
    soundOn = false;
    struct Case {
        const char *name;
        void (*sound)();
        uint64_t length;
    };
    for (Case c : {Case{"soundEffect(6)", [] { soundEffect(6); }, 660},
                   Case{"errorBuzz", [] { errorBuzz(); }, 600},
                   Case{"beep(60, 250)", [] { beep(60, 250); }, 250}}) {
        SCOPED_TRACE(c.name);
        uint64_t length = 0;
        EXPECT_TRUE(play(c.sound, length).empty());
        EXPECT_EQ(length, c.length);
    }
}

TEST_F(Sound, TheAlarmAndTheToneSoundEvenWhenSoundIsOff)
{
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        soundOn = on;
        uint64_t length = 0;
        auto heard = play([] { alarmTune(); }, length);
        // The last tone ends at 1350 ms; the remaining 750 of the 2100 are silence.
        expectTones(heard, {{0, 800, 150}, {400, 800, 150}, {800, 800, 150}, {1200, 800, 150}});
        EXPECT_EQ(length, 2100u);
        heard = play([] { tone(70, 300); }, length);
        expectTones(heard, {{0, 70, 300}});
        EXPECT_EQ(length, 300u);
    }
}

TEST_F(Sound, ABeepIsOneTone)
{
    uint64_t length = 0;
    expectTones(play([] { beep(60, 250); }, length), {{0, 60, 250}});
    EXPECT_EQ(length, 250u);
}

} // namespace
