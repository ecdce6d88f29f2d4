// SPDX-License-Identifier: GPL-3.0-or-later
// The front end's state in one place: what start-up keeps from one pass and
// one try of the graphics to the next. All defined in state.cpp, beside the
// one reset that gives each back the value it has when the program starts.
// (The front end's screens otherwise work on the records of the layers
// below.)
#pragma once

#include <string>

// A directory typed at the driver prompt on which the graphics started; it
// holds the data files too, so every later start-up pass keeps it. Empty
// when none. Set once by startGraphics, kept for the whole run.
extern std::string typedDirectory;
// What the last try of the graphics start gave (a GraphResult code) and the
// directory it looked in, for the farewell line: set by every try of
// startGraphics, read once when the user gives up at the prompt.
extern int lastGraphResult;
extern std::string lastDriverDirectory;

// Back to the start of a run: no directory typed, no failed try.
void resetFrontendLayer();
