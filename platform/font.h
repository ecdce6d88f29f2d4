// SPDX-License-Identifier: GPL-3.0-or-later
// The platform's own side of the stroked font and the surface: loading the
// font file and the raw line that both draw with. The program never includes
// this header; the surface and the tests do.
#pragma once

#include <string>

// The font file's name, looked for directly after InitGraph's directory text.
inline constexpr const char *strokeFontFileName = "STROKE.FNT";

// Loads the stroked font from the file at path. On any fault (missing,
// unreadable, malformed, out of bounds) returns false and keeps the font that
// was loaded before, if any.
bool loadStrokeFont(const std::string &path);
// Text style back to font 2, horizontal, the font's own size 4.
void resetTextStyle();

// A solid 1-pixel line in a palette index, both ends included, clipped at the
// screen edges; it neither counts a change nor tells the backend.
void drawSolidLine(int x1, int y1, int x2, int y2, int colour);
