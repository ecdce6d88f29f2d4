// SPDX-License-Identifier: GPL-3.0-or-later
// The platform's common part, which keeps a variable outside its state.cpp.
int framesShown = 0;
const char *const modeNames[2] = {"WINDOW", "HEADLESS"};
int showFrame()
{
    return ++framesShown + modeNames[0][0];
}
