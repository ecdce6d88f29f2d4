// The settings file and the options box.
#pragma once

#include <string>

// The settings file's name in the data directory.
extern const char *const settingsFile;

// "SLOW", "NORMAL" or "FAST" (any other word of up to 6 characters as read).
extern std::string speedName;

void readSettings();
void optionsBox();
void showOptionValue(int item);
