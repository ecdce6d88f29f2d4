// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and the graphics start.
#pragma once

#include <string>

void startUp();
void startGraphics();
void showStatusLine(const std::string &text);
