// Boxes, raised panels, the message box and the yes/no question.
#pragma once

#include <string>

#include "base/rect.h"

extern Rect messageBoxRect; // (193, 386) - (376, 456)

void drawBox(int x1, int y1, int x2, int y2, int outline, int fill, int pattern);
void drawRaisedPanel(const Rect &rect, int depth);
void showMessage(const std::string &line1, const std::string &line2,
                 const std::string &line3);
// "YES" or "NO".
std::string askYesNo(const std::string &question);
