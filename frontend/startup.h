// Start-up and the graphics start.
#pragma once

#include <string>

// Prefix of every data file name; ends with the directory separator.
extern std::string dataDirectory;

void startUp();
void startGraphics();
void showStatusLine(const std::string &text);
