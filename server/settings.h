// SPDX-License-Identifier: GPL-3.0-or-later
// The server's command line, and the play folder it sets up.
#pragma once

#include <cstdio>

#include "server/server.h"

// The longest idle time the room program takes (a day).
constexpr int mostIdleSeconds = 86400;

void usage(std::FILE *to = stderr);
// False when the command line is not one the server takes.
bool readSettings(Settings &settings, int argc, char **argv);
// A new play folder gets the installed data files it lacks; a file already
// there (a hall of fame) is never overwritten.
bool seedPlayFolder(const Settings &settings);
