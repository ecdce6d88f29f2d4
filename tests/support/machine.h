// SPDX-License-Identifier: GPL-3.0-or-later
// A fresh headless machine with the graphics started, for the tests of the
// screen and of the front end.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>

#include "app/mainloop.h"
#include "game/state.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "screen/buttons.h"
#include "screen/layout.h"
#include "screen/pictures.h"
#include "tests/support/scratch.h"

// How many times text was written since the text log was last cleared.
inline int timesDrawn(const std::string &text)
{
    const auto &texts = headlessTexts();
    return int(std::count_if(texts.begin(), texts.end(),
                             [&](const HeadlessText &t) { return t.text == text; }));
}
inline bool drawn(const std::string &text)
{
    return timesDrawn(text) > 0;
}

// The machine and every layer of the program as a run starts, so that no
// case sees what an earlier one in the same process left behind.
inline void resetMachine()
{
    headlessReset();
    resetProgramState();
}

// Graphics started with the font of fontFolder, colour roles set, nothing
// drawn.
inline void startMachine(const std::string &fontFolder = KORVELIN_SOURCE_DIR "/data/")
{
    resetMachine();
    InitGraph(fontFolder);
    setColourRoles();
}

// The game screen's rectangles and buttons for a game of playerCount
// players with currentPlayer to move; nothing drawn.
inline void startGameScreen(int playerCount, int currentPlayer)
{
    startMachine();
    gameState = GameState{};
    gameState.playerCount = uint8_t(playerCount);
    gameState.currentPlayer = uint8_t(currentPlayer);
    setUpScreen();
}

// Keys for the program, given one at a time whenever it reads the keyboard
// with an empty buffer: a button press flushes the keys that wait, so they
// cannot all be put there at once.
inline std::deque<uint8_t> fedKeys;

inline void feedKeysOneAtATime()
{
    fedKeys.clear();
    headlessOnRead = [](ReadKind kind) {
        if (kind == ReadKind::keyboard && input.keys.empty() && !fedKeys.empty()) {
            headlessPushKey(fedKeys.front());
            fedKeys.pop_front();
        }
    };
}

inline void typeKeys(const std::string &codes)
{
    for (char c : codes)
        fedKeys.push_back(static_cast<uint8_t>(c));
}

// A started machine for a screen that reads the keyboard: the keys typed
// with typeKeys are given one at a time, and a case that loses its way stops
// after an hour of virtual time instead of polling for ever.
inline void startKeyboardMachine(const std::string &fontFolder = KORVELIN_SOURCE_DIR "/data/")
{
    startMachine(fontFolder);
    headlessSetLimitMs(headlessNowMs() + 3600 * 1000);
    feedKeysOneAtATime();
}

// Test pictures: picture p filled with a colour of its own, its top-left
// pixel in 15, so that a test can tell which picture stands where.
inline int pictureColour(int p)
{
    return 1 + p % 14;
}

inline void makeTestPictures()
{
    for (int p = 1; p <= 53; ++p) {
        SetFillStyle(solidFill, pictureColour(p));
        Bar(0, 0, 23, 23);
        PutPixel(0, 0, 15);
        tilePictures[p].assign(ImageSize(0, 0, 23, 23), 0);
        GetImage(0, 0, 23, 23, tilePictures[p].data());
    }
    ClearViewPort();
}
