// Control of the headless machine, for korvelin-sim and for tests that run
// parts of the program in-process. The machine has a virtual clock: delays
// cost nothing, every read of the clock, the mouse or the keyboard adds a
// small quantum, and input comes from a script or from the calls below.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/backend.h"

// Virtual milliseconds added at every read of the clock, mouse or keyboard.
constexpr unsigned headlessQuantumMs = 1;

// Back to the start: clock at the start time, input empty, pointer at
// (320, 240) hidden, buttons up, tone off, logs empty, surface reset,
// graphics not started, no script.
void headlessReset();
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

// What the program did, for tests and the trace.
struct HeadlessTone {
    uint64_t t;      // start, virtual ms
    int hz;
    uint64_t ms;
};
struct HeadlessText {
    uint64_t t;
    int x, y, colour, size;
    std::string text;
};
std::vector<HeadlessTone> &headlessTones();  // every tone, when it stopped
std::vector<HeadlessText> &headlessTexts();  // every OutTextXY
std::vector<std::string> &headlessConsoleRows(); // console output as plain rows

// Lines fed to textReadLine; when they run out, it reads end of input.
void headlessSetConsoleInput(const std::vector<std::string> &lines);
// Makes InitGraph's display half fail (to test the driver prompt).
void headlessSetDisplayAvailable(bool available);

// Writes the picture as a 640 x 480 PNG through the current registers,
// without the pointer; false when the file cannot be written.
bool headlessWritePng(const std::string &path);
