// SPDX-License-Identifier: GPL-3.0-or-later
// The platform's common state and its one reset: whatever a run leaves in
// the surface, the input, the console, the font, the pacing or the files is
// back to what the program starts with, and a held folder lock is let go.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/console_model.h"
#include "platform/files.h"
#include "platform/font.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "platform/mouse.h"
#include "platform/state.h"

namespace
{

const std::string fontPath = KORVELIN_SOURCE_DIR "/data/STROKE.FNT";

bool allZero(const void *bytes, size_t size)
{
    const auto *p = static_cast<const unsigned char *>(bytes);
    for (size_t i = 0; i < size; ++i)
        if (p[i] != 0) return false;
    return true;
}

// The console as the program starts: every cell ' ' in colour 7, the
// cursor top left, the next characters in colour 7.
bool consoleFresh()
{
    for (int row = 1; row <= consoleRows; ++row)
        for (int column = 1; column <= consoleColumns; ++column)
            if (consoleModel.chars[row][column] != ' ' || consoleModel.colours[row][column] != 7)
                return false;
    return consoleModel.column == 1 && consoleModel.row == 1 && consoleModel.colour == 7;
}

struct LeftOver {
    const char *what;
    std::function<void()> leave; // as a run may leave it
    std::function<bool()> fresh; // as the program starts with it
};

// Every record of the platform's common part; the reset must skip none.
const std::vector<LeftOver> leftOvers = {
    {"the surface's pixels", [] { PutPixel(639, 479, 9); },
     [] { return allZero(surface.pixels, sizeof surface.pixels); }},
    {"the surface's registers and count",
     [] {
         surfaceReset();
         SetRGBPalette(63, 1, 2, 3);
     },
     [] {
         return allZero(surface.registers, sizeof surface.registers) &&
                allZero(surface.entryRegister, sizeof surface.entryRegister) &&
                surface.changes == 0;
     }},
    {"the drawing state",
     [] {
         SetColor(4);
         SetLineStyle(dottedLine, 0, thickWidth);
         SetFillStyle(ltBkSlashFill, 2);
         MoveTo(100, 200);
     },
     [] {
         const DrawState start;
         return drawState.colour == start.colour && drawState.lineStyle == start.lineStyle &&
                drawState.thickness == start.thickness &&
                drawState.fillPattern == start.fillPattern &&
                drawState.fillColour == start.fillColour && drawState.x == 0 && drawState.y == 0;
     }},
    {"the graphics' result", [] { InitGraph("/no/such/folder/"); },
     [] { return GraphResult() == grOk && !graphicsStarted(); }},
    {"the graphics opened", [] { InitGraph(KORVELIN_SOURCE_DIR "/data/"); },
     [] { return !graphicsStarted(); }},
    {"the font", [] { ASSERT_TRUE(loadStrokeFont(fontPath)); },
     [] {
         return !strokeFont.loaded && strokeFont.height == 0 &&
                strokeFont.glyphs[1].strokes.empty();
     }},
    {"the text style", [] { SetTextStyle(2, 0, 9); },
     [] {
         return textStyle.size == 4 && textStyle.multX == 4 && textStyle.divX == 4 &&
                textStyle.multY == 4 && textStyle.divY == 4;
     }},
    {"the console's cells and cursor",
     [] {
         textGoto(70, 25);
         textWrite("LEFT OVER");
     },
     consoleFresh},
    {"the console's colour", [] { textColour(12 + 16); }, consoleFresh},
    {"the pointer and its buttons",
     [] {
         input.x = 12;
         input.y = 34;
         input.buttons = 1;
         input.visibility = 0;
         input.unseenPresses = 1;
         input.heldReleases = 1;
         input.passPresses = 1;
         input.passReads = 5;
         input.clickX = input.pressX = 1;
         input.clickY = input.pressY = 2;
     },
     [] {
         return input.x == 320 && input.y == 240 && input.buttons == 0 && input.visibility == -1 &&
                input.unseenPresses == 0 && input.heldReleases == 0 && input.passPresses == 0 &&
                input.passReads == 0 && input.clickX == 320 && input.clickY == 240 &&
                input.pressX == 320 && input.pressY == 240;
     }},
    {"the keyboard buffer", [] { inputPushKey('Q'); }, [] { return input.keys.empty(); }},
    {"the places offered",
     [] {
         mouseOffersPlaces({{1, 2, 3, 4, "27"}});
     },
     [] { return offeredPlaces.empty(); }},
    {"the carrying grid",
     [] {
         carryGrid.columns = 14;
         carryGrid.size = 20;
     },
     [] { return carryGrid.columns == 0 && carryGrid.size == 0 && carryGrid.pitch == 0; }},
    {"the letters offered",
     [] {
         offeredCaptions = {"YES"};
         letterOffer.made = true;
         letterOffer.letters = "YN";
     },
     [] { return offeredCaptions.empty() && !letterOffer.made && letterOffer.letters.empty(); }},
    {"the hooks",
     [] {
         backendGameEvent = [](const GameEvent &) {};
         backendPictureSays = [](const std::string &) {};
         lockWaitInterrupted = [] {};
     },
     [] {
         return backendGameEvent == nullptr && backendPictureSays == nullptr &&
                lockWaitInterrupted == nullptr;
     }},
    {"the frames",
     [] {
         framePacing.busy = true;
         framePacing.stillReads = 7;
         framePacing.lastPresentUs = 99;
         framePacing.driver.longestSpinUs = 5;
         wakeLateness.recentUs[3] = 400;
         wakeLateness.next = 4;
     },
     [] {
         return !framePacing.busy && framePacing.stillReads == 0 &&
                framePacing.lastPresentUs == 0 &&
                framePacing.driver.longestSpinUs == PacingDriver{}.longestSpinUs &&
                wakeLateness.recentUs[3] == 0 && wakeLateness.next == 0;
     }},
};

// No case has run in this process yet (each runs in a process of its own
// but in the whole runs): the records hold the program's start values.
bool processUntouched = true;

class PlatformState : public ::testing::Test
{
  protected:
    // The twin set up again for the cases after these, its pacing with it.
    void TearDown() override
    {
        headlessReset();
        processUntouched = false;
    }
};

TEST_F(PlatformState, TheResetLeavesNothingOfTheRunBefore)
{
    if (processUntouched) {
        for (const LeftOver &l : leftOvers)
            EXPECT_TRUE(l.fresh())
                << l.what << " differs from its reset value as the program starts";
    }
    for (const LeftOver &l : leftOvers) {
        SCOPED_TRACE(l.what);
        headlessReset();
        resetPlatform();
        EXPECT_TRUE(l.fresh()) << "not fresh when a run starts";
        headlessReset(); // the twin's display, palette and pacing, as a run has them
        l.leave();
        ASSERT_FALSE(l.fresh()) << "the case leaves nothing to reset";
        resetPlatform();
        EXPECT_TRUE(l.fresh()) << "kept by the reset";
    }
}

// The folder lock is let go, not only forgotten: another open of the folder
// takes it at once.
TEST_F(PlatformState, TheResetLetsTheFolderLockGo)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("platform-state-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    lockFolderOf((folder / "PLAYERS.DAT").string());
    ASSERT_GE(heldFolderLock, 0);
    const int other = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0) << "the lock was not held";

    resetPlatform();
    EXPECT_EQ(heldFolderLock, -1);
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0) << "the reset kept the lock";
    close(other);
    std::filesystem::remove_all(folder);
}

} // namespace
