// SPDX-License-Identifier: GPL-3.0-or-later
// Every mutable global of the platform's common part, and its reset.
#include "platform/state.h"

#include <cstring>

#include "platform/backend.h"
#include "platform/console_model.h"
#include "platform/files.h"

namespace
{

// A console of blank cells, ' ' in colour 7, the cursor at its top left.
constexpr ConsoleModel blankConsoleModel()
{
    ConsoleModel model{};
    // Rows and columns count from 1, so cells with index 0 in either direction keep the zeros of
    // model{} rather than a blank in colour 7.
    for (int row = 1; row <= consoleRows; ++row)
        for (int column = 1; column <= consoleColumns; ++column) {
            model.chars[row][column] = ' ';
            model.colours[row][column] = 7;
        }
    return model;
}

} // namespace

// backend.h
Surface surface;
InputState input;
CarryGrid carryGrid;
std::vector<PickPlace> offeredPlaces;
std::vector<std::string> offeredCaptions;
void (*backendGameEvent)(const GameEvent &event) = nullptr;
void (*backendPictureSays)(const std::string &text) = nullptr;

// console_model.h
ConsoleModel consoleModel = blankConsoleModel();

// files.h
void (*lockWaitInterrupted)() = nullptr;

// state.h
DrawState drawState;
int graphResult = grOk;
bool graphStarted = false;
StrokeFont strokeFont;
TextStyle textStyle;
LetterOffer letterOffer;
FramePacing framePacing;
WakeLateness wakeLateness;
int heldFolderLock = -1;

void resetPlatform()
{
    // heldFolderLock gets no assignment below: writing -1 over a held handle would lose what is
    // needed to let the lock go.
    unlockFolder();
    // Clearing raw bytes is valid only while Surface stays trivially copyable; a vector or string
    // member would be corrupted by it.
    std::memset(&surface, 0, sizeof surface);
    input = InputState{};
    carryGrid = CarryGrid{};
    offeredPlaces.clear();
    offeredCaptions.clear();
    backendGameEvent = nullptr;
    backendPictureSays = nullptr;
    consoleModel = blankConsoleModel();
    lockWaitInterrupted = nullptr;
    // A fresh value takes its defaults from state.h, colour 15 for instance, so a field added
    // there is reset without a change here; a new global needs its own line.
    drawState = DrawState{};
    graphResult = grOk;
    graphStarted = false;
    strokeFont = StrokeFont{};
    textStyle = TextStyle{};
    letterOffer = LetterOffer{};
    framePacing = FramePacing{};
    wakeLateness = WakeLateness{};
}
