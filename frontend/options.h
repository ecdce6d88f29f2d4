// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file and the options box.
#pragma once

#include <string>

// The settings file's name in the data directory; fixed.
extern const char *const settingsFile;

void readSettings();
void optionsBox();
void showOptionValue(int item);
