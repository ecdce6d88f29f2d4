// SPDX-License-Identifier: GPL-3.0-or-later
// A private X server for the tests and benchmarks of the SDL backend, so
// that nothing ever appears on (or types into) the user's own desktop.
#pragma once

#include <sys/types.h>

#include <string>

struct XvfbServer {
    pid_t pid = 0;
    std::string display; // ":N"
};

// True when the program is found in PATH.
bool programInstalled(const std::string &name);
// Starts Xvfb with one 1280 x 1024 x 24 screen on a display it picks itself
// and points DISPLAY at it; false when Xvfb is missing or does not start.
bool startXvfb(XvfbServer &server);
void stopXvfb(XvfbServer &server);
