// The settings file and the options box.
#pragma once

#include <string>

// "SLOW", "NORMAL" or "FAST" (any other word of up to 6 characters as read).
extern std::string speedName;

void readSettings();
void optionsBox();
void showOptionValue(int item);
