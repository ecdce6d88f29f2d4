// SPDX-License-Identifier: GPL-3.0-or-later
// Player entry and the line editor.
#pragma once

#include <string>

bool enterPlayers();
// A line of up to maxLength characters, ended by Enter or by its last
// letter. afterFullLine: the line before was ended by its last letter, so an
// Enter as the first key belongs to that line and is passed over.
std::string editLine(int x, int y, int background, int colour, int maxLength,
                     const std::string &allowed, bool afterFullLine = false);
void drawField(int x, int y, int background, int colour, const std::string &text);
