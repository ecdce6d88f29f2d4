// SPDX-License-Identifier: GPL-3.0-or-later
// The pacing of every backend: the polling loop's waits, the frames' times,
// the delay's sleep and spin, the backends' primitives called in their
// places (see pacing.h). Everything here runs on the program's one thread.
#include "platform/pacing.h"
#include "platform/state.h"

#include <algorithm>
#include <iterator>

namespace
{

// The clock is looked at only every so many drawing operations.
constexpr unsigned drawsPerClockCheck = 16;
// The last stretch of a delay is spun. The stretch follows how late the
// delays' sleeps woke lately, from this up to the driver's longest: a longer
// spin is no cure, because on a busy machine a spinning thread is itself
// put aside for milliseconds.
constexpr uint64_t shortestSpinUs = 250;
// A host that needs turns while the program draws on hears of it only every
// so many drawing operations.
constexpr unsigned drawsPerHostTurn = 32;

constexpr IdleStep idleSteps[] = {
    {0, 1, 100},
    {250000, 4, 100},
    {1000000, 20, 100},
    {longestIdleStepUs, 500, 500},
};

// Whether drawing and the pointer count for the frames now.
bool shown()
{
    return framePacing.displayOpen || framePacing.driver.frames.shownWithoutDisplay;
}

bool virtualClock()
{
    return framePacing.driver.clock == PacingClock::virtualTime;
}

uint64_t now()
{
    return framePacing.driver.now != nullptr ? framePacing.driver.now() : 0;
}

bool stale()
{
    return framePacing.driver.frames.stale != nullptr && framePacing.driver.frames.stale();
}

bool frameDue(uint64_t at)
{
    return !framePacing.presentedOnce || at - framePacing.lastPresentUs >= frameIntervalUs;
}

bool mayPresentAtRead(uint64_t at)
{
    return framePacing.stillReads >= settledReads ||
           (framePacing.busy && at - framePacing.busySinceUs >= frameIntervalUs);
}

// A frame now; one that had nothing to send holds no later frame back.
void presentNow()
{
    if (framePacing.driver.frames.present())
        pacingPresented();
    else
        framePacing.busy = false;
}

// A frame when one is due and the picture may go out; atRead: only once the
// picture has settled (see settledReads). Before a wait of a whole frame or
// more the frame goes out due or not: nothing could show sooner, and the
// frames still come no closer than one a wait.
void presentIfDue(bool atRead, uint64_t waitUs = 0)
{
    if (framePacing.driver.frames.present == nullptr || !stale()) return;
    uint64_t at = now();
    if (!frameDue(at) && waitUs < frameIntervalUs) return;
    if (atRead && !mayPresentAtRead(at)) return;
    presentNow();
}

// A wait of at most waitMs that ends in time for the next frame that is due.
int untilFrameDue(uint64_t at, int waitMs)
{
    if (!stale()) return waitMs;
    uint64_t due = pacingFrameDueUs();
    return std::clamp(static_cast<int>(due > at ? (due - at) / 1000 : 0), 1, waitMs);
}

// A wait that has gone on for a few seconds lets the silent speaker rest;
// input wakes it, so that it plays again by the time the program acts.
void restWhileIdle(uint64_t idleUs)
{
    if (idleUs >= longestIdleStepUs && framePacing.driver.rest != nullptr)
        framePacing.driver.rest();
}

void takeInput()
{
    if (framePacing.driver.takeInput != nullptr) framePacing.driver.takeInput();
}

uint64_t spinStretchUs()
{
    const uint64_t *recent = wakeLateness.recentUs;
    uint64_t worst = *std::max_element(recent, recent + std::size(wakeLateness.recentUs));
    const uint64_t longest = std::max(framePacing.driver.longestSpinUs, shortestSpinUs);
    return std::clamp(worst + shortestSpinUs, shortestSpinUs, longest);
}

void sleepUntil(uint64_t until)
{
    uint64_t at = now();
    if (until <= at) return;
    framePacing.driver.sleep(until - at);
    uint64_t woke = now();
    wakeLateness.recentUs[wakeLateness.next] = woke > until ? woke - until : 0;
    wakeLateness.next = (wakeLateness.next + 1) % std::size(wakeLateness.recentUs);
}

void readEnds()
{
    framePacing.lastReadUs = now();
    framePacing.changesAtLastRead = surface.changes;
    framePacing.waitedSinceRead = false;
}

// A screen drawn in one go goes out whole at the next wait; only work that
// goes on for a whole frame is shown while it is drawn.
void presentIfBusyForAFrame(uint64_t at)
{
    if (at - framePacing.busySinceUs < frameIntervalUs || !frameDue(at)) return;
    takeInput();
    presentIfDue(false);
}

// The program's work since the last frame begins now.
void beginBusy()
{
    framePacing.busy = true;
    framePacing.busySinceUs = now();
}

// The program drew: a long stretch of drawing shows as it goes.
void pictureChanged()
{
    const bool began = !framePacing.busy;
    if (began) beginBusy();
    if (++framePacing.drawsSinceClockCheck < drawsPerClockCheck) return;
    framePacing.drawsSinceClockCheck = 0;
    presentIfBusyForAFrame(began ? framePacing.busySinceUs : now());
}

// A delay of ms, the pacing's part.
void delayPaces(unsigned ms)
{
    inputPassEnds();
    const PacingDriver &driver = framePacing.driver;
    const uint64_t end = now() + static_cast<uint64_t>(ms) * 1000;
    if (virtualClock()) {
        // Virtual time: what was drawn before the delay goes out when a
        // frame falls due within it.
        const uint64_t due = pacingFrameDueUs();
        const bool whole = static_cast<uint64_t>(ms) * 1000 >= frameIntervalUs;
        if (driver.frames.present != nullptr && stale() && (due <= end || whole)) {
            presentNow();
            if (!whole) framePacing.lastPresentUs = std::max(framePacing.lastPresentUs, due);
        }
        framePacing.waitedSinceRead = true;
        return;
    }
    for (;;) {
        takeInput();
        uint64_t at = now();
        presentIfDue(false, end > at ? end - at : 0);
        at = now();
        // The wait for input is timed in whole milliseconds and wakes as
        // late as a sleep does: it stops in time for both. A backend that
        // cannot sleep apart from its waits (the page) waits to the end.
        const bool spins = driver.sleep != nullptr;
        uint64_t margin = spins ? 2 * spinStretchUs() + 1000 : 0;
        if (at + margin + (spins ? 1000 : 500) > end) break;
        uint64_t waitUs = end - margin - at;
        if (!spins) waitUs += 999;
        if (stale()) {
            uint64_t due = pacingFrameDueUs();
            waitUs = std::min(waitUs, due > at ? due - at : 0);
        }
        driver.waitForInput(std::max(1, static_cast<int>(waitUs / 1000)), false);
    }
    if (driver.sleep != nullptr) {
        uint64_t spin = spinStretchUs();
        if (end > spin) sleepUntil(end - spin);
        while (now() < end) {
        }
    }
    framePacing.waitedSinceRead = true;
}

// The program moved or hid the pointer: as a drawing, for the frames.
void pointerChanged()
{
    if (!shown() || !framePacing.driver.pointer.inFrames) return;
    if (!framePacing.busy) return beginBusy();
    presentIfBusyForAFrame(now());
}

} // namespace

const IdleStep &idleStep(uint64_t idleUs)
{
    const IdleStep *step = &idleSteps[0];
    for (const IdleStep &s : idleSteps)
        if (idleUs >= s.afterUs) step = &s;
    return *step;
}

void pacingUse(const PacingDriver &driver)
{
    framePacing = FramePacing{};
    framePacing.driver = driver;
    wakeLateness = WakeLateness{};
}

void pacingDisplayOpened()
{
    PacingDriver driver = framePacing.driver;
    framePacing = FramePacing{};
    framePacing.driver = driver;
    framePacing.changesAtLastRead = surface.changes;
    framePacing.displayOpen = true;
}

void pacingDisplayClosed()
{
    framePacing.displayOpen = false;
}

void pacingPoll(ReadKind kind)
{
    const PacingDriver &driver = framePacing.driver;
    if (driver.reads.begins != nullptr) driver.reads.begins(kind);
    const uint64_t at = now();
    if (inputPassRead()) inputPassEnds();
    const bool drawn = surface.changes != framePacing.changesAtLastRead;
    framePacing.stillReads = drawn ? 0 : framePacing.stillReads + 1;
    const bool afterInput = framePacing.inputSeen && at - framePacing.lastInputUs < inputGraceUs;
    // While a click's pass goes on the loop reads on without waiting, so
    // that every test of its round sees the click.
    const bool tight = at - framePacing.lastReadUs < tightPollUs && !drawn &&
                       !framePacing.waitedSinceRead && !afterInput && !inputPassGoesOn();
    if (!tight) framePacing.idleSinceUs = at;
    bool arrived = true;
    if (tight && !virtualClock()) {
        uint64_t idle = at - framePacing.idleSinceUs;
        restWhileIdle(idle);
        int waitMs = idleStep(idle).pollWaitMs;
        presentIfDue(true, static_cast<uint64_t>(waitMs) * 1000);
        arrived = driver.waitForInput(untilFrameDue(at, waitMs), false);
    }
    if (arrived) takeInput();
    presentIfDue(true);
    if (kind == ReadKind::mouseButtons) inputClicksSeen();
    readEnds();
    if (driver.reads.ends != nullptr) driver.reads.ends(kind);
}

void pacingWaitForKey()
{
    const PacingDriver &driver = framePacing.driver;
    if (driver.reads.begins != nullptr) driver.reads.begins(ReadKind::keyboard);
    inputPassEnds();
    const uint64_t at = now();
    // getKey's waits follow each other closely while nothing else happens.
    bool going = at - framePacing.lastKeyWaitUs < tightPollUs &&
                 surface.changes == framePacing.changesAtLastRead;
    if (!going) framePacing.keyWaitSinceUs = at;
    uint64_t idle = at - framePacing.keyWaitSinceUs;
    restWhileIdle(idle);
    int waitMs = idleStep(idle).keyWaitMs;
    if (!virtualClock()) {
        presentIfDue(false, static_cast<uint64_t>(waitMs) * 1000);
        driver.waitForInput(untilFrameDue(at, waitMs), true);
    }
    takeInput();
    presentIfDue(false);
    framePacing.lastKeyWaitUs = now();
    framePacing.changesAtLastRead = surface.changes;
    framePacing.waitedSinceRead = true;
}

void pacingDelay(unsigned ms)
{
    const PacingDriver &driver = framePacing.driver;
    if (driver.delays.begins != nullptr) driver.delays.begins(ms);
    delayPaces(ms);
    if (driver.delays.ends != nullptr) driver.delays.ends(ms);
}

void pacingPictureChanged()
{
    if (shown()) pictureChanged();
    if (framePacing.driver.drawingGoesOn == nullptr) return;
    if (++framePacing.drawsSinceHostTurn < drawsPerHostTurn) return;
    framePacing.drawsSinceHostTurn = 0;
    framePacing.driver.drawingGoesOn();
}

void pacingPointerMoved()
{
    if (framePacing.driver.pointer.moved != nullptr) framePacing.driver.pointer.moved();
    pointerChanged();
}

void pacingPointerVisibilityChanged()
{
    if (framePacing.driver.pointer.visibilityChanged != nullptr)
        framePacing.driver.pointer.visibilityChanged();
    pointerChanged();
}

void pacingInputArrived()
{
    framePacing.lastInputUs = now();
    framePacing.inputSeen = true;
}

void pacingPresented()
{
    framePacing.lastPresentUs = now();
    framePacing.presentedOnce = true;
    framePacing.busy = false;
}

uint64_t pacingFrameDueUs()
{
    return framePacing.presentedOnce ? framePacing.lastPresentUs + frameIntervalUs : 0;
}
