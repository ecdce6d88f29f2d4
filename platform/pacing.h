// SPDX-License-Identifier: GPL-3.0-or-later
// The pace of the program's input reads, waits and frames, decided once for
// every backend: how long a read of a polling loop may wait, when a frame
// is due and when it may go out, and how a delay sleeps and spins to its
// end. The platform's common code calls it: every read of the mouse and the
// keyboard (input.cpp), getKey's wait, every delay (clock.cpp), every change
// of the picture (surface.cpp, font.cpp) and of the pointer. A backend gives
// only the primitives (a steady clock, a wait for input, a frame put out
// now, its own look at each read and delay) in a PacingDriver at its start,
// and says when its display opens and closes. The program never includes
// this header.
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
// - Drawing and the pointer's changes count for the frames only while a
//   display is open (pacingDisplayOpened to pacingDisplayClosed); reads,
//   waits and delays pace the same with a display or without.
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

// How long a read's wait for input may last: longer the longer the program
// has idled in its polling loop or in getKey. Input ends any wait at once,
// so a longer wait costs no click or key any time, only wake-ups; no loop
// of the program counts its reads to time itself. After a few seconds of
// idling the program looks twice a second.
struct IdleStep {
    uint64_t afterUs; // idled at least this long
    int pollWaitMs;   // the longest wait of a polling loop's read
    int keyWaitMs;    // the longest wait of getKey
};
const IdleStep &idleStep(uint64_t idleUs);
// Idled this long, a program waits at its longest.
constexpr uint64_t longestIdleStepUs = 3000000;

// How time passes for a backend: on a steady clock, in waits and sleeps of
// real time, or on a virtual clock that moves only when the backend moves
// it (the twin), where no wait or sleep is ever made.
enum class PacingClock { steady, virtualTime };

// The backend's frames.
struct PacingFrames {
    // Puts out a frame now: what is shown catches up with the picture and
    // the pointer. False when nothing had to go out (the picture was drawn
    // again the same): the next frame need not wait for this one.
    bool (*present)() = nullptr;
    // True when what is shown differs from the picture or the pointer.
    bool (*stale)() = nullptr;
    // The picture counts as shown from the start, display or not (the
    // twin, whose frames are records).
    bool shownWithoutDisplay = false;
};

// The backend's own look as a read or getKey's wait (a keyboard read)
// begins, before the pacing's (the twin's script and clock quantum, the
// room's end, the page's word that the program reads), and once the read
// has taken in its input and put out its frame.
struct PacingReadLooks {
    void (*begins)(ReadKind kind) = nullptr;
    void (*ends)(ReadKind kind) = nullptr;
};

// The backend's own look as a delay begins and once it has ended: on a
// virtual clock, the delay's time passes in ends.
struct PacingDelayLooks {
    void (*begins)(unsigned ms) = nullptr;
    void (*ends)(unsigned ms) = nullptr;
};

// The program moved the pointer (mouseMoveTo, mouseReset), or its
// visibility changed: the backend shows it so (the window's own pointer,
// the page's overlay).
struct PacingPointer {
    void (*moved)() = nullptr;
    void (*visibilityChanged)() = nullptr;
    // The pointer is part of the frames (false: the backend shows it apart
    // from them, as the page's overlay does).
    bool inFrames = true;
};

// What the backend gives the pacing. Every member but now may be null.
struct PacingDriver {
    PacingClock clock = PacingClock::steady;
    // Microseconds of the backend's clock.
    uint64_t (*now)() = nullptr;
    // Sleeps until input arrives or ms (>= 1) are up; true when input may
    // have arrived. keysOnly: only a key need end it (getKey's wait).
    // Needed on a steady clock.
    bool (*waitForInput)(int ms, bool keysOnly) = nullptr;
    // Takes in the input that has arrived (events, messages).
    void (*takeInput)() = nullptr;
    PacingFrames frames{};
    // A wait has gone on for longestIdleStepUs: a silent speaker may rest.
    void (*rest)() = nullptr;
    // Sleeps this many microseconds, taking in nothing: a delay's last
    // stretch before it spins. Null: the delay waits for input to its end.
    void (*sleep)(uint64_t us) = nullptr;
    PacingReadLooks reads{};
    PacingDelayLooks delays{};
    // The program has drawn drawsPerHostTurn times since the last call,
    // display or not: a backend whose host needs a turn now and then while
    // the program draws on (the page's browser) may give it one.
    void (*drawingGoesOn)() = nullptr;
    PacingPointer pointer{};
    // The longest a delay spins at its end (the spin follows how late the
    // sleeps woke lately, from 250 us up to this): a process that shares
    // its processor with many others (a room) spins less.
    uint64_t longestSpinUs = 1000;
};

// The backend's driver, at its start; the reads start afresh, no display
// open.
void pacingUse(const PacingDriver &driver);
// A display opened: the reads start afresh, nothing presented yet.
void pacingDisplayOpened();
// The display closed: drawing no longer counts for the frames.
void pacingDisplayClosed();

// The common code's calls.
// A read of the mouse or the keyboard: the input brought up to date, a due
// frame put out.
void pacingPoll(ReadKind kind);
// getKey's wait while the buffer is empty: a wait for a key of up to
// idleStep's keyWaitMs (or a keyboard read on a virtual clock).
void pacingWaitForKey();
// delayMs.
void pacingDelay(unsigned ms);
// After each drawing operation that changed the picture or a register: a
// long stretch of drawing shows as it goes, a frame at a time.
void pacingPictureChanged();
// The program moved the pointer, or hid or showed it.
void pacingPointerMoved();
void pacingPointerVisibilityChanged();

// The backend's calls.
// A key or a click arrived: the reads do not wait for a while.
void pacingInputArrived();
// A frame went out (by the pacing or by the backend itself, whole).
void pacingPresented();

// When the next frame may go out, in the driver's microseconds.
uint64_t pacingFrameDueUs();
