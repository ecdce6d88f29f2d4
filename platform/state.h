// SPDX-License-Identifier: GPL-3.0-or-later
// The platform's common state in one place. The records that backends and
// tests share are declared where their users look for them (surface, input,
// the offers and the hooks in backend.h, consoleModel in console_model.h,
// lockWaitInterrupted in files.h); the records that one common file keeps
// to itself are declared here. All of them are defined in state.cpp,
// beside the one reset that gives each back the value it has when the
// program starts. A backend keeps its own state and its own reset. The
// program never includes this header.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/pacing.h"

// ---- The surface (surface.cpp) -------------------------------------------

// The drawing state of the graphics library.
struct DrawState {
    int colour = 15;
    int lineStyle = solidLine;
    int thickness = normWidth;
    int fillPattern = solidFill;
    int fillColour = 15;
    int x = 0, y = 0; // the current position of MoveTo and LineTo
};
extern DrawState drawState;
// What GraphResult tells, and whether InitGraph opened the display.
extern int graphResult;
extern bool graphStarted;

// ---- The font (font.cpp) -------------------------------------------------

constexpr int firstGlyphCode = 32;
constexpr int lastGlyphCode = 126;
constexpr int glyphCount = lastGlyphCode - firstGlyphCode + 1;

struct GlyphPoint {
    int x, y;
};

struct Glyph {
    int advance = 0;
    std::vector<std::vector<GlyphPoint>> strokes;
};

struct StrokeFont {
    bool loaded = false;
    int height = 0;
    std::array<Glyph, glyphCount> glyphs;
};
// The font last loaded; none before the first load.
extern StrokeFont strokeFont;

// The scale of the current text style: width mult/div and height mult/div;
// size is 0 for a user size.
struct TextStyle {
    int size = 4;
    int multX = 4, divX = 4, multY = 4, divY = 4;
};
extern TextStyle textStyle;

// ---- The keys offered (input.cpp) ----------------------------------------

// The letters last offered, while no line of text was offered since.
struct LetterOffer {
    bool made = false;
    std::string letters;
};
extern LetterOffer letterOffer;

// ---- The frames (pacing.cpp) ---------------------------------------------

// When the reads came, the frames went out and the drawing began.
struct FramePacing {
    PacingDriver driver;
    // The reads.
    uint64_t lastReadUs = 0;
    uint64_t idleSinceUs = 0;    // when the current polling loop began
    uint64_t lastKeyWaitUs = 0;  // when getKey's last wait ended
    uint64_t keyWaitSinceUs = 0; // when getKey began to wait
    uint64_t lastInputUs = 0;    // the last key or click
    bool inputSeen = false;      // lastInputUs holds a time
    uint64_t changesAtLastRead = 0;
    bool waitedSinceRead = false;
    // Reads in a row that found the picture as the read before left it.
    unsigned stillReads = 0;
    // The frames.
    bool presentedOnce = false;
    uint64_t lastPresentUs = 0;
    // Whether the program has drawn (or moved or hid the pointer) since the
    // last frame, and when it began to.
    bool busy = false;
    uint64_t busySinceUs = 0;
    unsigned drawsSinceClockCheck = 0;
    // Drawing operations since the host last heard that drawing goes on.
    unsigned drawsSinceHostTurn = 0;
    // Between pacingDisplayOpened and pacingDisplayClosed.
    bool displayOpen = false;
};
// The one pacing of the process; pacingUse sets it up afresh,
// pacingDisplayOpened starts its reads and frames again.
extern FramePacing framePacing;

// How late the last sleeps of delays woke; pacingUse clears it.
struct WakeLateness {
    uint64_t recentUs[32] = {};
    unsigned next = 0;
};
extern WakeLateness wakeLateness;

// ---- The files (files.cpp) -----------------------------------------------

// The folder lock's handle; -1 when none is held.
extern int heldFolderLock;

// Back to the start of a run: a held folder lock let go, then every record
// of the platform's common part as the program starts with it (a blank
// console in colour 7, no font, no display, no driver for the pacing, no
// hooks). The backend's own state is the backend's to reset.
void resetPlatform();
