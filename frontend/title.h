// SPDX-License-Identifier: GPL-3.0-or-later
// The title menu, the About screen and the instructions.
#pragma once

#include <string>

void titleMenu();
// One of the allowed upper-case letters, or Q for Escape.
char waitForLetter(const std::string &allowed);
void showAbout();
void showInstructions();
void showInstructionPage(int page);
void centredText(int y, int offset, const std::string &text);
[[noreturn]] void leaveProgram();
