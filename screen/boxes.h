// SPDX-License-Identifier: GPL-3.0-or-later
// Boxes, raised panels, the message box and the yes/no question.
#pragma once

#include <string>

#include "base/rect.h"

// (193, 386) - (376, 456), where every message and question is shown; set
// by setUpScreen at every start-up pass, fixed for the rest of the run;
// defined in screen/state.cpp, reset by resetScreenLayer.
extern Rect messageBoxRect;

void drawBox(int x1, int y1, int x2, int y2, int outline, int fill, int pattern);
void drawRaisedPanel(const Rect &rect, int depth);
void showMessage(const std::string &line1, const std::string &line2, const std::string &line3);
// The answers of askYesNo.
inline constexpr const char *yesAnswer = "YES";
inline constexpr const char *noAnswer = "NO";

// yesAnswer or noAnswer.
std::string askYesNo(const std::string &question);
