// SPDX-License-Identifier: GPL-3.0-or-later
// The 80 x 25 text console, used before the graphics start and after they
// end. Columns and rows count from 1.
#pragma once

#include <string>

void textClear();                   // clears it; cursor to (1, 1)
void textGoto(int column, int row); // a place off the console is ignored
void textClearLine();               // from the cursor to the end of its row
void textColour(int colour);        // 0..15; +16 blinks
// Writes at the cursor; past column 80 it goes on in the next row,
// scrolling up at the bottom. Character 205 is the double horizontal line.
void textWrite(const std::string &text);
// One line typed by the user, ended by Enter; characters beyond maxLength
// are dropped. End of input reads as an empty line.
std::string textReadLine(int maxLength);
