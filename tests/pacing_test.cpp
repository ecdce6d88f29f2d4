// SPDX-License-Identifier: GPL-3.0-or-later
// The common pacing over a driver of the test's own: a clock that moves only
// when the pacing waits or sleeps, the waits and frames it asked for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/headless/headless.h"
#include "platform/pacing.h"
#include "platform/state.h"

namespace
{

struct Wait {
    uint64_t atUs;
    int ms;
    bool keysOnly;
};

struct FakeMachine {
    uint64_t nowUs = 1000000000;
    std::vector<Wait> waits;
    std::vector<uint64_t> frames; // when each went out
    uint64_t shownChanges = ~uint64_t{0};
    uint64_t sleepLatenessUs = 0;    // how late each sleep wakes
    int pixels = 0, shownPixels = 0; // the picture, and the last frame's
    // What the pacing asked of the backend, in order, where a test looks.
    std::vector<std::string> calls;
};
FakeMachine machine;

// Every look at the clock takes a microsecond, so that a spin ends.
uint64_t fakeNow()
{
    return machine.nowUs++;
}
bool fakeWait(int ms, bool keysOnly)
{
    machine.waits.push_back({machine.nowUs, ms, keysOnly});
    machine.calls.push_back("wait");
    machine.nowUs += static_cast<uint64_t>(ms) * 1000;
    return false;
}
// A frame goes out when the picture differs from the last frame's.
bool fakePresent()
{
    machine.shownChanges = surface.changes;
    if (machine.pixels == machine.shownPixels) return false;
    machine.shownPixels = machine.pixels;
    machine.frames.push_back(machine.nowUs);
    machine.calls.push_back("frame");
    return true;
}
bool fakeStale()
{
    return surface.changes != machine.shownChanges;
}
void fakeSleep(uint64_t us)
{
    machine.nowUs += us + machine.sleepLatenessUs;
}

class Pacing : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        machine = FakeMachine{};
        PacingDriver driver;
        driver.now = fakeNow;
        driver.waitForInput = fakeWait;
        driver.frames.present = fakePresent;
        driver.frames.stale = fakeStale;
        driver.sleep = fakeSleep;
        pacingUse(driver);
        pacingPresented();
        machine.shownChanges = surface.changes;
    }
    // The twin's own pacing again, for the tests after this one.
    void TearDown() override { headlessReset(); }

    void draw()
    {
        surface.changes += 1;
        machine.pixels += 1;
    }
    // Drawn again as it was: the picture's count moves, its pixels do not.
    void drawAgain() { surface.changes += 1; }
    // Reads of a loop that waits, for about this long.
    void pollFor(uint64_t us)
    {
        const uint64_t end = machine.nowUs + us;
        while (machine.nowUs < end)
            pacingPoll(ReadKind::mouseButtons);
    }
};

// A loop that waits looks less often the longer it idles, and any input
// would end each wait at once.
TEST_F(Pacing, APollingLoopWaitsLongerTheLongerItIdles)
{
    pacingPoll(ReadKind::mouseButtons);
    const struct {
        uint64_t idledUs;
        int waitMs;
    } cases[] = {{100000, 1}, {600000, 4}, {2000000, 20}, {4000000, 500}};
    const uint64_t start = machine.nowUs;
    for (const auto &c : cases) {
        pollFor(start + c.idledUs - machine.nowUs);
        machine.waits.clear();
        pacingPoll(ReadKind::mouseButtons);
        ASSERT_EQ(machine.waits.size(), 1u) << c.idledUs;
        EXPECT_EQ(machine.waits[0].ms, c.waitMs) << "idled " << c.idledUs << " us";
    }
    // Reads far apart, or with something drawn between, are no loop.
    machine.waits.clear();
    draw();
    pacingPoll(ReadKind::mouseButtons);
    machine.nowUs += 5000;
    pacingPoll(ReadKind::mouseButtons);
    EXPECT_TRUE(machine.waits.empty());
}

TEST_F(Pacing, ReadsRightAfterInputDoNotWait)
{
    pollFor(10000);
    pacingInputArrived();
    machine.waits.clear();
    for (int i = 0; i < 20; ++i)
        pacingPoll(ReadKind::mouseButtons);
    EXPECT_TRUE(machine.waits.empty());
    machine.nowUs += 3000;
    pacingPoll(ReadKind::mouseButtons);
    pacingPoll(ReadKind::mouseButtons);
    EXPECT_FALSE(machine.waits.empty());
}

// A step reads the buttons and the pointer between an erase and its redraw;
// what stands then is never shown. A loop that reads on shows it.
TEST_F(Pacing, AReadShowsThePictureOnlyOnceItHasSettled)
{
    machine.nowUs += frameIntervalUs;
    draw(); // the erase
    pacingPoll(ReadKind::mouseButtons);
    pacingPoll(ReadKind::mousePosition);
    pacingPoll(ReadKind::mousePosition);
    EXPECT_TRUE(machine.frames.empty()) << "a step's half-drawn picture went out";
    draw(); // the redraw, and a loop that waits
    for (int i = 0; i < 4; ++i)
        pacingPoll(ReadKind::mouseButtons);
    EXPECT_EQ(machine.frames.size(), 1u);
}

// However often a loop draws and settles, frames at reads come no closer
// than a frame's interval.
TEST_F(Pacing, FramesAtReadsComeAtMostOnceAFrame)
{
    for (int pass = 0; pass < 200; ++pass) {
        draw();
        for (int i = 0; i < 4; ++i)
            pacingPoll(ReadKind::mouseButtons);
        machine.nowUs += 500;
    }
    ASSERT_GE(machine.frames.size(), 3u);
    for (size_t i = 2; i < machine.frames.size(); ++i)
        EXPECT_GE(machine.frames[i] - machine.frames[i - 1], frameIntervalUs) << i;
}

// A delay never ends early, and a late-waking sleep makes the next delays
// spin longer rather than end late.
TEST_F(Pacing, ADelayEndsOnTimeAndShowsWhatWasDrawnBeforeIt)
{
    for (unsigned ms : {1u, 5u, 40u, 125u}) {
        SCOPED_TRACE(ms);
        draw();
        const size_t frames = machine.frames.size();
        const uint64_t start = machine.nowUs;
        pacingDelay(ms);
        EXPECT_GE(machine.nowUs - start, ms * 1000ull);
        EXPECT_LT(machine.nowUs - start, ms * 1000ull + 1000);
        // A delay of a whole frame shows the picture at its start.
        if (ms * 1000ull >= frameIntervalUs) {
            ASSERT_GT(machine.frames.size(), frames);
            EXPECT_LT(machine.frames[frames] - start, 100u);
        }
    }
    machine.sleepLatenessUs = 400;
    pacingDelay(40);
    const uint64_t start = machine.nowUs;
    pacingDelay(40);
    EXPECT_GE(machine.nowUs - start, 40000u);
    EXPECT_LT(machine.nowUs - start, 40000u + 20);
}

// A button's press first puts its face back where it was, then moves it a
// pixel a frame: the frame with nothing to send must not hold the first
// move back by a whole frame.
TEST_F(Pacing, AFrameThatSentNothingHoldsNoFrameBack)
{
    machine.nowUs += frameIntervalUs;
    drawAgain();
    pacingDelay(6);
    EXPECT_TRUE(machine.frames.empty());
    draw();
    const uint64_t drawnUs = machine.nowUs;
    pacingDelay(6);
    ASSERT_EQ(machine.frames.size(), 1u);
    EXPECT_LT(machine.frames[0] - drawnUs, 100u);
}

TEST_F(Pacing, GetKeyShowsThePictureBeforeItWaitsAndWaitsLongerWhenIdle)
{
    draw();
    pacingWaitForKey();
    ASSERT_EQ(machine.frames.size(), 1u);
    ASSERT_EQ(machine.waits.size(), 1u);
    EXPECT_LE(machine.frames[0], machine.waits[0].atUs);
    EXPECT_EQ(machine.waits[0].ms, 100);
    EXPECT_TRUE(machine.waits[0].keysOnly);
    while (machine.waits.back().ms == 100)
        pacingWaitForKey();
    EXPECT_EQ(machine.waits.back().ms, 500);
    EXPECT_GE(machine.waits.back().atUs - machine.waits[0].atUs, longestIdleStepUs);
}

// The backend's own looks come around the pacing's work: a read's before its
// wait and after its frame, getKey's wait as a keyboard read, a delay's
// around its waits; the real pointer follows the program's moves whether a
// display is open or not.
TEST_F(Pacing, TheBackendsLooksComeAroundThePacingsWork)
{
    PacingDriver driver = framePacing.driver;
    driver.reads.begins = [](ReadKind kind) {
        machine.calls.push_back(kind == ReadKind::keyboard ? "keyboard read" : "read");
    };
    driver.reads.ends = [](ReadKind) { machine.calls.push_back("read ends"); };
    driver.delays.begins = [](unsigned ms) { machine.calls.push_back(std::to_string(ms) + " ms"); };
    driver.delays.ends = [](unsigned) { machine.calls.push_back("delay ends"); };
    driver.pointer.moved = [] { machine.calls.push_back("pointer"); };
    pacingUse(driver);
    pacingPoll(ReadKind::mouseButtons);
    machine.calls.clear();
    draw();
    for (int i = 0; i < 4; ++i)
        pacingPoll(ReadKind::mouseButtons);
    EXPECT_EQ(machine.calls, (std::vector<std::string>{"read", "read ends", "read", "wait",
                                                       "read ends", "read", "wait", "read ends",
                                                       "read", "frame", "wait", "read ends"}));
    machine.calls.clear();
    pacingPoll(ReadKind::mouseButtons);
    pacingWaitForKey();
    EXPECT_EQ(machine.calls,
              (std::vector<std::string>{"read", "wait", "read ends", "keyboard read", "wait"}));
    machine.calls.clear();
    pacingDelay(40);
    ASSERT_GE(machine.calls.size(), 3u);
    EXPECT_EQ(machine.calls.front(), "40 ms");
    EXPECT_EQ(machine.calls[1], "wait");
    EXPECT_EQ(machine.calls.back(), "delay ends");
    machine.calls.clear();
    pacingPointerMoved();
    pacingDisplayOpened();
    pacingPointerMoved();
    EXPECT_EQ(machine.calls, (std::vector<std::string>{"pointer", "pointer"}));
}

// Drawing shows while it goes on only while a display is open; a host that
// needs turns hears that drawing goes on, display or not.
TEST_F(Pacing, DrawingCountsForTheFramesOnlyWhileADisplayIsOpen)
{
    static int hostTurns;
    hostTurns = 0;
    PacingDriver driver = framePacing.driver;
    driver.drawingGoesOn = [] { ++hostTurns; };
    pacingUse(driver);
    const auto drawForTwoFrames = [this] {
        for (int i = 0; i < 64; ++i) {
            draw();
            pacingPictureChanged();
            machine.nowUs += frameIntervalUs / 16;
        }
    };
    drawForTwoFrames();
    EXPECT_TRUE(machine.frames.empty()) << "a frame went out with no display open";
    EXPECT_EQ(hostTurns, 2);
    pacingDisplayOpened();
    drawForTwoFrames();
    EXPECT_FALSE(machine.frames.empty()) << "a long drawing did not show as it went";
    EXPECT_EQ(hostTurns, 4);
    pacingDisplayClosed();
    const size_t frames = machine.frames.size();
    drawForTwoFrames();
    EXPECT_EQ(machine.frames.size(), frames) << "a frame went out after the display closed";
}

// On a virtual clock nothing ever waits or sleeps: a delay of a whole frame
// shows what was drawn, and its time passes where the backend moves it.
TEST_F(Pacing, AVirtualClockNeverWaits)
{
    PacingDriver driver = framePacing.driver;
    driver.clock = PacingClock::virtualTime;
    driver.delays.ends = [](unsigned ms) { machine.nowUs += ms * 1000ull; };
    pacingUse(driver);
    pollFor(5000000);
    pacingWaitForKey();
    draw();
    const uint64_t start = machine.nowUs;
    pacingDelay(40);
    EXPECT_TRUE(machine.waits.empty());
    EXPECT_EQ(machine.frames.size(), 1u);
    EXPECT_GE(machine.nowUs - start, 40000u);
    EXPECT_LT(machine.nowUs - start, 40100u);
}

} // namespace
