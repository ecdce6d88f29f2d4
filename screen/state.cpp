// SPDX-License-Identifier: GPL-3.0-or-later
// Every mutable global of the screen layer, and its reset.
#include "screen/state.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/rect.h"
#include "game/state.h"
#include "screen/boxes.h"
#include "screen/buttons.h"
#include "screen/layout.h"
#include "screen/pictures.h"

// Holds the rectangles, captions, colour entries and picture blocks that the drawing and clicking
// code shares through extern declarations. resetScreenLayer empties the rectangles and pictures,
// so setUpScreen and loadTilePictures have to run again before the screen can be drawn.
Button buttons[17];
std::string keyText;
Rect optionsBoxRect;
Rect messageBoxRect;

Rect squareRect[15][15];
Rect slotRect[5][8];
Rect panelRect[5];

// The entries that setColourRoles gives the roles at every start-up pass.
int backgroundColour = 2;
int inkColour = 3;
int tileColourR = 4;
int sideColour = 5;
int tileColourI = 6;
int faceColour = 8;
int tileColourC = 9;
int tileColourH = 10;
int disabledColour = 13;

uint8_t colourSet = 1;

std::vector<uint8_t> tilePictures[54];

// Follows gameState.currentPlayer, so the same slot number names another rectangle once the turn
// passes. Neither index is checked.
const Rect &currentSlotRect(int slot)
{
    return slotRect[gameState.currentPlayer][slot];
}

void resetScreenLayer()
{
    std::fill(std::begin(buttons), std::end(buttons), Button{});
    keyText.clear();
    optionsBoxRect = Rect{};
    messageBoxRect = Rect{};
    for (auto &column : squareRect)
        std::fill(std::begin(column), std::end(column), Rect{});
    for (auto &rack : slotRect)
        std::fill(std::begin(rack), std::end(rack), Rect{});
    std::fill(std::begin(panelRect), std::end(panelRect), Rect{});
    // Puts colourSet back to 1 as well, along with the roles.
    setColourRoles();
    for (auto &picture : tilePictures)
        picture.clear();
}
