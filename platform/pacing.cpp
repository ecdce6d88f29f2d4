// SPDX-License-Identifier: GPL-3.0-or-later
// The pacing of every backend: the polling loop's waits, the frames' times,
// the delay's sleep and spin (see pacing.h). Everything here runs on the
// program's one thread.
#include "platform/pacing.h"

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

struct Pacing {
    PacingDriver driver;
    // The reads.
    uint64_t lastReadUs = 0;
    uint64_t idleSinceUs = 0;    // when the current polling loop began
    uint64_t lastKeyWaitUs = 0;  // when getKey's last wait ended
    uint64_t keyWaitSinceUs = 0; // when getKey began to wait
    uint64_t lastInputUs = 0;    // the last key or click
    bool inputSeen = false;      // lastInputUs holds a time
    uint64_t changesAtLastRead = 0;
    bool waitedSinceRead = false;
    // Reads in a row that found the picture as the read before left it.
    unsigned stillReads = 0;
    // The frames.
    bool presentedOnce = false;
    uint64_t lastPresentUs = 0;
    // Whether the program has drawn (or moved or hid the pointer) since the
    // last frame, and when it began to.
    bool busy = false;
    uint64_t busySinceUs = 0;
    unsigned drawsSinceClockCheck = 0;
};
// The one pacing of the process; pacingUse sets it up afresh, pacingRestart
// starts its reads and frames again (a display opened).
Pacing pace;

// How late the last sleeps of delays woke; pacingUse clears it.
struct WakeLateness {
    uint64_t recentUs[32] = {};
    unsigned next = 0;
};
WakeLateness wakeLateness;

uint64_t now()
{
    return pace.driver.now != nullptr ? pace.driver.now() : 0;
}

bool stale()
{
    return pace.driver.stale != nullptr && pace.driver.stale();
}

bool frameDue(uint64_t at)
{
    return !pace.presentedOnce || at - pace.lastPresentUs >= frameIntervalUs;
}

bool mayPresentAtRead(uint64_t at)
{
    return pace.stillReads >= settledReads ||
           (pace.busy && at - pace.busySinceUs >= frameIntervalUs);
}

// A frame now; one that had nothing to send holds no later frame back.
void presentNow()
{
    if (pace.driver.present())
        pacingPresented();
    else
        pace.busy = false;
}

// A frame when one is due and the picture may go out; atRead: only once the
// picture has settled (see settledReads). Before a wait of a whole frame or
// more the frame goes out due or not: nothing could show sooner, and the
// frames still come no closer than one a wait.
void presentIfDue(bool atRead, uint64_t waitUs = 0)
{
    if (pace.driver.present == nullptr || !stale()) return;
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
    if (idleUs >= longestIdleStepUs && pace.driver.rest != nullptr) pace.driver.rest();
}

void takeInput()
{
    if (pace.driver.takeInput != nullptr) pace.driver.takeInput();
}

uint64_t spinStretchUs()
{
    const uint64_t *recent = wakeLateness.recentUs;
    uint64_t worst = *std::max_element(recent, recent + std::size(wakeLateness.recentUs));
    const uint64_t longest = std::max(pace.driver.longestSpinUs, shortestSpinUs);
    return std::clamp(worst + shortestSpinUs, shortestSpinUs, longest);
}

void sleepUntil(uint64_t until)
{
    uint64_t at = now();
    if (until <= at) return;
    pace.driver.sleep(until - at);
    uint64_t woke = now();
    wakeLateness.recentUs[wakeLateness.next] = woke > until ? woke - until : 0;
    wakeLateness.next = (wakeLateness.next + 1) % std::size(wakeLateness.recentUs);
}

void readEnds()
{
    pace.lastReadUs = now();
    pace.changesAtLastRead = surface.changes;
    pace.waitedSinceRead = false;
}

// A screen drawn in one go goes out whole at the next wait; only work that
// goes on for a whole frame is shown while it is drawn.
void presentIfBusyForAFrame(uint64_t at)
{
    if (at - pace.busySinceUs < frameIntervalUs || !frameDue(at)) return;
    takeInput();
    presentIfDue(false);
}

// The program's work since the last frame begins now.
void beginBusy()
{
    pace.busy = true;
    pace.busySinceUs = now();
}

} // namespace

void pacingUse(const PacingDriver &driver)
{
    pace = Pacing{};
    pace.driver = driver;
    wakeLateness = WakeLateness{};
}

void pacingRestart()
{
    PacingDriver driver = pace.driver;
    pace = Pacing{};
    pace.driver = driver;
    pace.changesAtLastRead = surface.changes;
}

void pacingPoll(ReadKind kind)
{
    const PacingDriver &driver = pace.driver;
    const uint64_t at = now();
    if (inputPassRead()) inputPassEnds();
    const bool drawn = surface.changes != pace.changesAtLastRead;
    pace.stillReads = drawn ? 0 : pace.stillReads + 1;
    const bool afterInput = pace.inputSeen && at - pace.lastInputUs < inputGraceUs;
    // While a click's pass goes on the loop reads on without waiting, so
    // that every test of its round sees the click.
    const bool tight = at - pace.lastReadUs < tightPollUs && !drawn && !pace.waitedSinceRead &&
                       !afterInput && !inputPassGoesOn();
    if (!tight) pace.idleSinceUs = at;
    bool arrived = true;
    if (tight && driver.waitForInput != nullptr) {
        uint64_t idle = at - pace.idleSinceUs;
        restWhileIdle(idle);
        int waitMs = idleStep(idle).pollWaitMs;
        presentIfDue(true, static_cast<uint64_t>(waitMs) * 1000);
        arrived = driver.waitForInput(untilFrameDue(at, waitMs), false);
    }
    if (arrived) takeInput();
    presentIfDue(true);
    if (kind == ReadKind::mouseButtons) inputClicksSeen();
    readEnds();
}

void pacingWaitForKey()
{
    inputPassEnds();
    const uint64_t at = now();
    // getKey's waits follow each other closely while nothing else happens.
    bool going = at - pace.lastKeyWaitUs < tightPollUs && surface.changes == pace.changesAtLastRead;
    if (!going) pace.keyWaitSinceUs = at;
    uint64_t idle = at - pace.keyWaitSinceUs;
    restWhileIdle(idle);
    int waitMs = idleStep(idle).keyWaitMs;
    if (pace.driver.waitForInput != nullptr) {
        presentIfDue(false, static_cast<uint64_t>(waitMs) * 1000);
        pace.driver.waitForInput(untilFrameDue(at, waitMs), true);
    }
    takeInput();
    presentIfDue(false);
    pace.lastKeyWaitUs = now();
    pace.changesAtLastRead = surface.changes;
    pace.waitedSinceRead = true;
}

void pacingDelay(unsigned ms)
{
    inputPassEnds();
    const PacingDriver &driver = pace.driver;
    const uint64_t end = now() + static_cast<uint64_t>(ms) * 1000;
    if (driver.waitForInput == nullptr) {
        // Virtual time: what was drawn before the delay goes out when a
        // frame falls due within it.
        const uint64_t due = pacingFrameDueUs();
        const bool whole = static_cast<uint64_t>(ms) * 1000 >= frameIntervalUs;
        if (pace.driver.present != nullptr && stale() && (due <= end || whole)) {
            presentNow();
            if (!whole) pace.lastPresentUs = std::max(pace.lastPresentUs, due);
        }
        pace.waitedSinceRead = true;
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
    pace.waitedSinceRead = true;
}

void pacingPictureChanged()
{
    const bool began = !pace.busy;
    if (began) beginBusy();
    if (++pace.drawsSinceClockCheck < drawsPerClockCheck) return;
    pace.drawsSinceClockCheck = 0;
    presentIfBusyForAFrame(began ? pace.busySinceUs : now());
}

void pacingPointerChanged()
{
    if (!pace.busy) return beginBusy();
    presentIfBusyForAFrame(now());
}

void pacingInputArrived()
{
    pace.lastInputUs = now();
    pace.inputSeen = true;
}

void pacingPresented()
{
    pace.lastPresentUs = now();
    pace.presentedOnce = true;
    pace.busy = false;
}

uint64_t pacingFrameDueUs()
{
    return pace.presentedOnce ? pace.lastPresentUs + frameIntervalUs : 0;
}
