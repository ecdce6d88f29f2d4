// SPDX-License-Identifier: GPL-3.0-or-later
// Player entry and the line editor.
#pragma once

#include <string>

bool enterPlayers();
std::string editLine(int x, int y, int background, int colour, int maxLength,
                     const std::string &allowed);
void drawField(int x, int y, int background, int colour, const std::string &text);
