// SPDX-License-Identifier: GPL-3.0-or-later
// The pace of a backend's input reads, waits and frames, decided once for
// every backend: how long a read of a polling loop may wait, when a frame
// is due and when it may go out, and how a delay sleeps and spins to its
// end. A backend gives the primitives (a steady clock, a wait for input, a
// frame put out now) in a PacingDriver and calls the pacing from its
// backendPoll, backendWaitForKey, backendDelay and backendPictureChanged.
// The program never includes this header.
//
// What a backend may rely on:
// - A frame goes out only at a wait (a delay, getKey's wait), at a read of
//   a loop that waits for input, or while the program has drawn for a whole
//   frame without waiting: never at a read inside one of the program's
//   steps, between an erase and its redraw. Frames come at most one every
//   frameIntervalUs, but for the one that goes out as a wait of a whole
//   frame or more begins, due or not, since nothing could show sooner.
// - A read that follows the last one closely, with nothing drawn, waited or
//   typed between, is a polling loop: it waits for input, longer the longer
//   the loop has idled (idleStep), and any input ends the wait at once.
// - A delay never ends early and ends within a fraction of a millisecond of
//   its time, taking in input and putting out due frames meanwhile.
// - A click is seen by every button test of the polling pass that first
//   sees it, at the place where it was made (backend.h): the pass ends at
//   the next delay or wait for a key, or after passLongestReads reads, and
//   the loop does not wait for input before then.
#pragma once

#include <cstdint>

#include "platform/backend.h"

// A frame at most this often: about a display's own rate.
constexpr uint64_t frameIntervalUs = 16000;
// Reads closer together than this, with nothing drawn or waited between,
// are a polling loop that would otherwise burn a core.
constexpr uint64_t tightPollUs = 2000;
// After a key or a click the reads do not wait for a while: a loop may read
// the mouse and the keyboard many times in one pass before it comes to the
// read that acts on what arrived.
constexpr uint64_t inputGraceUs = 3000;
// One of the program's steps reads the buttons and the pointer's two
// coordinates between erasing a picture and drawing it again (a carried
// tile's frame does); a loop that waits for input reads on and on. A
// picture goes out at a read only once this many reads have found it as it
// was, so that no step's half-drawn picture is ever shown.
constexpr unsigned settledReads = 3;

// What the backend gives the pacing. Every member but now may be null: the
// headless twin waits in virtual time only and gives no waits or sleeps.
struct PacingDriver {
    // Microseconds of the backend's steady clock.
    uint64_t (*now)() = nullptr;
    // Sleeps until input arrives or ms (>= 1) are up; true when input may
    // have arrived. keysOnly: only a key need end it.
    bool (*waitForInput)(int ms, bool keysOnly) = nullptr;
    // Takes in the input that has arrived (events, messages).
    void (*takeInput)() = nullptr;
    // Puts out a frame now: what is shown catches up with the picture and
    // the pointer. False when nothing had to go out (the picture was drawn
    // again the same): the next frame need not wait for this one.
    bool (*present)() = nullptr;
    // True when what is shown differs from the picture or the pointer.
    bool (*stale)() = nullptr;
    // A wait has gone on for longestIdleStepUs: a silent speaker may rest.
    void (*rest)() = nullptr;
    // Sleeps this many microseconds, taking in nothing: a delay's last
    // stretch before it spins. Null: the delay waits for input to its end.
    void (*sleep)(uint64_t us) = nullptr;
    // The longest a delay spins at its end (the spin follows how late the
    // sleeps woke lately, from 250 us up to this): a process that shares
    // its processor with many others (a room) spins less.
    uint64_t longestSpinUs = 1000;
};

// The backend's driver, at its start; the reads start afresh.
void pacingUse(const PacingDriver &driver);
// A display opened: the reads start afresh, nothing presented yet.
void pacingRestart();

// backendPoll's work: the input brought up to date, a due frame put out.
void pacingPoll(ReadKind kind);
// backendWaitForKey's work: a wait for a key of up to idleStep's keyWaitMs.
void pacingWaitForKey();
// backendDelay's work.
void pacingDelay(unsigned ms);
// backendPictureChanged's work: a long stretch of drawing shows as it goes,
// a frame at a time.
void pacingPictureChanged();
// The program moved or hid the pointer: as a drawing, for the frames.
void pacingPointerChanged();
// A key or a click arrived: the reads do not wait for a while.
void pacingInputArrived();
// A frame went out (by the pacing or by the backend itself, whole).
void pacingPresented();

// When the next frame may go out, in the driver's microseconds.
uint64_t pacingFrameDueUs();
