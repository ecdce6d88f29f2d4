// SPDX-License-Identifier: GPL-3.0-or-later
// Control of the headless machine, for korvelin-sim and for tests that run
// parts of the program in-process. The machine has a virtual clock: delays
// cost nothing, every read of the clock, the mouse or the keyboard adds a
// small quantum, and input comes from a script or from the calls below.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/backend.h"

// Virtual milliseconds added at every read of the clock, mouse or keyboard.
constexpr unsigned headlessQuantumMs = 1;

// Back to the start: clock at the start time, input empty, pointer at
// (320, 240) hidden, buttons up, tone off, logs empty, surface reset,
// graphics not started, no script. The start and the limit go back to
// their defaults too, so call it before headlessSetStart.
void headlessReset();
// The twin's pacing over its virtual clock (platform/pacing.h): the sim
// starts with it, and headlessReset sets it up again.
void headlessStartPacing();
// The virtual date and time at which the clock starts ("2026-01-01 12:00:00.00").
bool headlessSetStart(const std::string &dateTime);
// Virtual ms since the start.
uint64_t headlessNowMs();

// Input for in-process tests (a script does the same through the sim).
void headlessPushKey(uint8_t code);
void headlessSetPointer(int x, int y);
void headlessSetButtons(int buttons);
// Called at every mouse or keyboard read, before it is answered: a test can
// press, release or type here at the moment the program looks.
extern std::function<void(ReadKind)> headlessOnRead;
// The machine presents its picture as a window would, by the common pacing
// (platform/pacing.h) over the virtual clock: this is called at each frame
// it puts out, with the picture as the frame shows it in `surface`. Frames
// are not traced. headlessReset clears it.
extern std::function<void()> headlessOnPresent;
// Called at every delay, before its time passes: a test can look at what the
// program holds (a lock, a file) while it waits, or change it.
// headlessReset clears it.
extern std::function<void(unsigned ms)> headlessOnDelay;

// What the program did, for tests and the trace.
struct HeadlessTone {
    uint64_t t; // start, virtual ms
    int hz;
    uint64_t ms;
};
struct HeadlessText {
    uint64_t t;
    int x, y, colour, size;
    std::string text;
};
std::vector<HeadlessTone> &headlessTones();      // every tone, when it stopped
std::vector<HeadlessText> &headlessTexts();      // every OutTextXY
std::vector<std::string> &headlessConsoleRows(); // console output as plain rows

// Lines fed to textReadLine; when they run out, it reads end of input.
void headlessSetConsoleInput(const std::vector<std::string> &lines);
// Makes InitGraph's display half fail (to test the driver prompt).
void headlessSetDisplayAvailable(bool available);

// Writes the picture as a 640 x 480 PNG through the current registers,
// without the pointer; false when the file cannot be written.
bool headlessWritePng(const std::string &path);

// The plain text of console row 1..25 as the machine shows it now, without
// trailing blanks; character 205 reads as "═".
std::string headlessConsoleRow(int row);
// Keep the logs of tones, texts and console rows (on after headlessReset);
// korvelin-sim turns them off so that a run of hours stays small.
void headlessKeepLogs(bool keep);

// ---- korvelin-sim --------------------------------------------------------

// Reads the script's text; false with a message naming the line when a line
// is malformed. The script then drives input at the program's reads.
bool headlessLoadScript(const std::string &text, std::string &error);
// Where the trace goes; null writes none. The name is for the line on
// standard error when a write to it fails.
void headlessSetTrace(std::FILE *file, const std::string &name = "the trace");
// A file that the program writes (the game record), flushed and closed when
// the run ends; a write to it that failed ends the run with 125.
void headlessCloseAtEnd(std::FILE *file, const std::string &name = "the record");
// A picture written when the run ends, however it ends; empty writes none.
void headlessSetFinalShot(const std::string &path);
// Virtual ms after which the run stops with 124 (36000 s unless set).
void headlessSetLimitMs(uint64_t ms);
// The console reads its lines from standard input and writes its finished
// rows to standard output, as korvelin-sim does.
void headlessUseStandardStreams();
// Ends the run with the status: a sounding tone stops, the final picture is
// written, the trace gets its exit event and the files are closed. When an
// output (trace, record, final picture, standard output) could not be
// written whole, the status is 125 and standard error names the output.
[[noreturn]] void headlessStop(int status);
// When set, every end of the run (the program's exitProgram, an expect
// failure, the limit) first calls it with the status. A handler that does
// not return (the fuzz targets throw from it, to take the next input in the
// same process) keeps the process alive; one that returns lets it end as
// usual. headlessReset clears it.
extern void (*headlessExitHandler)(int status);

// ---- Between the headless backend's own files ----------------------------

// At every mouse or keyboard read: the script's lines that are due.
void scriptAtRead(ReadKind kind);
// Every text drawn, for expect-text and expect-no-text.
void scriptTextDrawn(const std::string &text);
// Virtual ms at which a waiting expect-text fails; UINT64_MAX when none waits.
uint64_t scriptDeadlineMs();
[[noreturn]] void scriptDeadlinePassed();
// The limit passed: 122 while the script waits for the program's exit.
[[noreturn]] void scriptLimitPassed();
// The program ends by itself with the status: the run's own status.
int scriptExitStatus(int status);
// Back to no script.
void scriptReset();
