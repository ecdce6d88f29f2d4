// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse, in pixels of the 640 x 480 screen whatever the window's size.
//
// The pointer is drawn by the platform over the picture, never into it.
// Its visibility is a counter: mouseHide lowers it by one, mouseShow raises
// it by one unless it is 0, the pointer shows at 0, mouseReset sets it to -1.
// Nested hide/show pairs restore the outer state; a surplus show does nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Hides the pointer (counter -1) and centres it; the result (true when a
// mouse is there) may be ignored.
bool mouseReset();
void mouseHide();
void mouseShow();
int mouseVisibility(); // the counter, 0 when the pointer shows

// Bit 0 left, bit 1 right, bit 2 middle. A read of this, of mouseX or of
// mouseY is a "mouse read" of the platform: it lets the machine catch up.
int mouseButtons();
int mouseX();
int mouseY();
// Puts the pointer at (x, y), clamped to the screen.
void mouseMoveTo(int x, int y);

// A hint for a pointer that is a finger: the program draws what it carries
// with its middle at (dx, dy) from the pointer, and a touch then puts that
// middle, not the pointer, where the finger is; (0, 0) once nothing is
// carried. A mouse ignores it.
void mouseCarries(int dx, int dy);
// Said before mouseCarries: what is carried goes down on one of the cells
// of a grid, columns x rows squares of size pixels, pitch apart, the first
// with its top left corner at (x, y). A finger's lift then puts the carried
// middle on the centre of the nearest cell, so that a lift on a line
// between cells is never lost, and a small screen may magnify the grid
// while a finger carries. mouseCarries(0, 0) ends it. cellNames, when
// given, are the words of each cell, row by row (a page offers the cells as
// controls of those names for a player who cannot see the picture).
void mouseCarriesOnto(int x, int y, int size, int pitch, int columns, int rows,
                      const std::vector<std::string> &cellNames = {});

// A hint for a pointer that is a finger: a click in one of these
// rectangles of the screen picks up what lies there; none once no click
// picks anything up. A small screen may offer them as larger keys, a tap on
// one being a click at its centre. A mouse ignores it; the backend hears of
// a change only.
struct PickPlace {
    int x = 0, y = 0, width = 0, height = 0;
    std::string name; // what lies there in words (a tile's number), or empty
    bool operator==(const PickPlace &) const = default;
};
void mouseOffersPlaces(const std::vector<PickPlace> &places);
