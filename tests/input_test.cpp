// SPDX-License-Identifier: GPL-3.0-or-later
// The platform's clicks as a window hands them over: a press and its
// release that both arrive before a read has looked (a fast click, a
// touchpad tap, a click made while the program plays a sound), a pointer
// that moved on before the read, a press held down.
#include <gtest/gtest.h>

#include <functional>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/headless/headless.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "screen/buttons.h"
#include "tests/support/machine.h"

namespace
{

// A window's events, in the order it would take them in.
void pointerTo(int x, int y)
{
    input.x = x;
    input.y = y;
}

void wholeClick(int x, int y, int thenX, int thenY)
{
    pointerTo(x, y);
    inputButtonsPressed(1);
    inputButtonsReleased(1);
    pointerTo(thenX, thenY);
}

// One button test as the program makes it: the buttons, then the pointer.
struct Seen {
    int buttons, x, y;
};
Seen buttonTest()
{
    int b = mouseButtons();
    int x = mouseX();
    int y = mouseY();
    return {b, x, y};
}

class Input : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        startMachine();
        headlessSetLimitMs(headlessNowMs() + 600 * 1000);
    }
    void TearDown() override { headlessOnRead = nullptr; }
};

// However the pass ends, each of its tests sees the click where it was made;
// after it the buttons are up and the reads follow the pointer.
TEST_F(Input, AWholeClickIsSeenByEveryTestOfItsPassWhereItWasMade)
{
    const struct {
        const char *passEnd;
        std::function<void()> end;
    } cases[] = {
        {"a delay", [] { delayMs(6); }},
        {"a wait for a key",
         [] {
             int keyboardReads = 0;
             headlessOnRead = [&keyboardReads](ReadKind kind) {
                 if (kind == ReadKind::keyboard && ++keyboardReads == 2) headlessPushKey('x');
             };
             EXPECT_EQ(getKey(), 'x');
             headlessOnRead = nullptr;
         }},
        {"the loop going round",
         [] {
             // The loop reads on without taking the click: reads enough
             // for a turn's round of tests (about 25) still see it, and the
             // pass ends by itself.
             int reads = 0;
             while (mouseButtons() == 1 && reads < 1000)
                 ++reads;
             EXPECT_GE(reads, 25);
             EXPECT_LE(reads, int(passLongestReads));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.passEnd);
        startMachine();
        wholeClick(100, 50, 400, 300);
        // Before any button read: the position is the click's.
        EXPECT_EQ(mouseX(), 100);
        for (int test = 1; test <= 4; ++test) {
            Seen seen = buttonTest();
            EXPECT_EQ(seen.buttons, 1) << "test " << test;
            EXPECT_EQ(seen.x, 100) << "test " << test;
            EXPECT_EQ(seen.y, 50) << "test " << test;
        }
        c.end();
        Seen after = buttonTest();
        EXPECT_EQ(after.buttons, 0);
        EXPECT_EQ(after.x, 400);
        EXPECT_EQ(after.y, 300);
    }
}

// The release of a press takes effect after the pass that saw the press,
// whenever it came; a press still held stays down, and the reads follow the
// pointer once the pass is over.
TEST_F(Input, APressStaysDownUntilItsReleaseAndItsPassAreOver)
{
    const struct {
        const char *what;
        bool releasedInPass;
    } cases[] = {{"released during its pass", true}, {"held past its pass", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        startMachine();
        pointerTo(100, 50);
        inputButtonsPressed(1);
        EXPECT_EQ(buttonTest().buttons, 1);
        pointerTo(400, 300);
        if (c.releasedInPass) inputButtonsReleased(1);
        Seen inPass = buttonTest();
        EXPECT_EQ(inPass.buttons, 1);
        EXPECT_EQ(inPass.x, 100);
        delayMs(6);
        Seen after = buttonTest();
        EXPECT_EQ(after.buttons, c.releasedInPass ? 0 : 1);
        EXPECT_EQ(after.x, 400);
        EXPECT_EQ(after.y, 300);
        if (c.releasedInPass) continue;
        // Up at once once the pass is over, and again at the next press.
        inputButtonsReleased(1);
        EXPECT_EQ(mouseButtons(), 0);
        wholeClick(200, 60, 10, 10);
        Seen next = buttonTest();
        EXPECT_EQ(next.buttons, 1);
        EXPECT_EQ(next.x, 200);
    }
}

// A button's press waits for the release: a whole click lets the face go
// back at once, a held press keeps it down until the button is let go.
TEST_F(Input, AButtonPressWaitsForTheRelease)
{
    const struct {
        const char *what;
        uint64_t heldMs; // 0: released before the program looked
    } cases[] = {{"a whole click", 0}, {"a press held 400 ms", 400}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        startGameScreen(2, 1);
        applyButtonMask(questionMask);
        const Rect &yes = buttons[yesButton].rect;
        const int x = (yes.x1 + yes.x2) / 2, y = (yes.y1 + yes.y2) / 2;
        const uint64_t pressedAt = headlessNowMs();
        pointerTo(x, y);
        inputButtonsPressed(1);
        if (c.heldMs == 0) inputButtonsReleased(1);
        bool released = c.heldMs == 0;
        headlessOnRead = [&](ReadKind) {
            if (!released && headlessNowMs() >= pressedAt + c.heldMs) {
                inputButtonsReleased(1);
                released = true;
            }
        };
        ASSERT_TRUE(buttonActivated(yesButton, ""));
        headlessOnRead = nullptr;
        EXPECT_TRUE(released);
        EXPECT_GE(headlessNowMs(), pressedAt + c.heldMs);
        // The face's four steps each way and the sound: well under a second.
        EXPECT_LT(headlessNowMs(), pressedAt + c.heldMs + 1000);
        EXPECT_EQ(mouseButtons(), 0);
        // Taken once: the next test of the button does not see it again.
        EXPECT_FALSE(buttonActivated(yesButton, ""));
    }
}

} // namespace
