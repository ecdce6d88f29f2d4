// SPDX-License-Identifier: GPL-3.0-or-later
// What every fuzz target shares: a private data folder that dataDirectory
// points to, the headless machine reset for each input, and a way back from
// the program's end.
//
// The readers end the program through exitProgram on bad input. The headless
// backend hands that end to headlessExitHandler, which here throws
// ProgramEnded: the reader's frames unwind with their destructors, the target
// catches it, checks the status and takes the next input in the same process,
// so libFuzzer keeps its coverage and every byte the reader held is freed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/datafiles.h"

struct ProgramEnded {
    int status;
};

// The status a reader gives back when it returns by itself.
constexpr int readerReturned = -1;

// The private folder (with a final separator), made once per process and
// removed when it ends.
const std::string &fuzzFolder();
// The machine as at the start of a run: clock, input and surface reset,
// graphics started with the font of the source tree, the colour roles set,
// dataDirectory the private folder, the end coming back as ProgramEnded.
void resetMachine();
// The data file name in the private folder holds exactly these bytes.
void putDataFile(const std::string &name, const uint8_t *data, size_t size);
std::string dataFileBytes(const std::string &name);
// Names in the private folder other than the one given.
int otherFilesInFolder(const std::string &name);
// Runs the reader. Returns readerReturned, or the status it ended the
// program with when that is a data-file failure (100, 104, 105, 106); any
// other status is a finding and stops the fuzzing with it.
int runReader(void (*reader)());
// A broken property: names it and stops the fuzzing (libFuzzer keeps the
// input as a crash).
[[noreturn]] void finding(const std::string &what);
