// Start-up and the graphics start.
#pragma once

#include <string>

void startUp();
void startGraphics();
void showStatusLine(const std::string &text);
