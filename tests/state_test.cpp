// SPDX-License-Identifier: GPL-3.0-or-later
// The program's state and its one reset: what a run leaves in any layer is
// gone for the next one in the same process.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/mainloop.h"
#include "base/datafiles.h"
#include "base/settings.h"
#include "frontend/state.h"
#include "game/random.h"
#include "game/record.h"
#include "game/state.h"
#include "screen/boxes.h"
#include "screen/buttons.h"
#include "screen/layout.h"
#include "screen/pictures.h"
#include "tests/support/machine.h"
#include "turns/state.h"

namespace
{

// Puts a value into one layer's global variables, resets the program and checks that the value is
// gone. The table pairs a function that spoils the state with one that recognises the starting
// state, and the first test walks it, calling resetMachine before and after the spoiling. Two
// further tests look at effects a single variable cannot show: the sequence of random draws and a
// file replacement cut short. The state is shared by the whole process, so each test begins with a
// reset.
struct LeftOver {
    const char *what;
    // Must change something that fresh looks at, or the loop below stops with "the case leaves
    // nothing to reset".
    std::function<void()> leave; // as a run may leave it
    std::function<bool()> fresh; // as a run starts with it
};

// One record of every layer; the reset must not skip any of them.
const std::vector<LeftOver> leftOvers = {
    {"the data directory", [] { dataDirectory = "/somewhere/"; },
     [] { return dataDirectory.empty(); }},
    {"the speed", [] { speedName = "FAST"; }, [] { return speedName.empty(); }},
    {"the sound", [] { soundOn = false; }, [] { return soundOn; }},
    {"the pace",
     [] {
         pacing.baseDelay = 17;
         pacing.stepDelay = 5;
     },
     [] { return pacing.baseDelay == 0 && pacing.stepDelay == 0; }},
    {"a board square",
     [] {
         // An empty square holds -1, not 0, so zeroing the board would not be enough to pass this
         // case.
         cellOf(7, 7) = Cell{42, Double};
     },
     [] { return cellOf(7, 7).value == -1 && cellOf(7, 7).kind == Plain; }},
    {"a player",
     [] {
         // One changed field is enough to make fresh false, but all four must be back before it is
         // true again.
         players[3].name = "ANNA";
         players[3].rack[4] = 12;
         players[3].score = -7;
         players[3].hintUsed = true;
     },
     [] {
         return players[3].name.empty() && players[3].rack[4] == 0 && players[3].score == 0 &&
                !players[3].hintUsed;
     }},
    {"the bag", [] { tileBag[50] = -30; }, [] { return tileBag[50] == 0; }},
    {"the picture index", [] { tilePictureIndex[90] = 46; },
     [] { return tilePictureIndex[90] == 0; }},
    {"the game's counters",
     [] {
         gameState.endChoice = soloTerminated;
         // Play starts with player 1, so this counter has a non-zero starting value.
         gameState.currentPlayer = 4;
         gameState.computerSolo = true;
     },
     [] {
         return gameState.endChoice == playOn && gameState.currentPlayer == 1 &&
                !gameState.computerSolo;
     }},
    {"the random generator", [] { seedRandom(99); }, [] { return pcgState == pcgStartState; }},
    {"the record", [] { recordFile = stdout; }, [] { return recordFile == nullptr; }},
    {"a button",
     [] {
         buttons[quitButton].hotKey.assign(1, 'Q');
         buttons[quitButton].active = false;
         buttons[quitButton].caption1 = "_QUIT";
     },
     [] {
         return buttons[quitButton].hotKey.empty() && buttons[quitButton].active &&
                buttons[quitButton].caption1.empty();
     }},
    {"the key read", [] { keyText.push_back('Q'); }, [] { return keyText.empty(); }},
    {"the boxes",
     [] {
         messageBoxRect = assignRect(1, 2, 3, 4);
         optionsBoxRect = assignRect(1, 2, 3, 4);
     },
     [] { return messageBoxRect.x2 == 0 && optionsBoxRect.x2 == 0; }},
    {"the layout",
     [] {
         // The last square and the last slot of a rack are used, so a reset loop that ends one
         // short is noticed.
         squareRect[14][14] = assignRect(1, 2, 3, 4);
         slotRect[4][7] = assignRect(1, 2, 3, 4);
         panelRect[4] = assignRect(1, 2, 3, 4);
     },
     [] { return squareRect[14][14].x2 == 0 && slotRect[4][7].x2 == 0 && panelRect[4].x2 == 0; }},
    {"the colours",
     [] {
         // These start at 3 and 1, so the reset has to assign them and not merely clear them.
         inkColour = 9;
         colourSet = 7;
     },
     [] { return inkColour == 3 && colourSet == 1; }},
    {"the tile pictures", [] { tilePictures[53].assign(10, 1); },
     [] { return tilePictures[53].empty(); }},
    {"the typed directory",
     [] {
         typedDirectory = "/typed/";
         lastGraphResult = grFileNotFound;
         lastDriverDirectory = "/typed/";
     },
     [] {
         return typedDirectory.empty() && lastGraphResult == grOk && lastDriverDirectory.empty();
     }},
    {"the turn's placement", [] { tilePlacedThisTurn = true; }, [] { return !tilePlacedThisTurn; }},
};

TEST(ProgramState, TheResetLeavesNothingOfTheRunBefore)
{
    for (const LeftOver &l : leftOvers) {
        SCOPED_TRACE(l.what);
        // Without this reset, leftovers from an earlier case or test could make the first check
        // fail.
        resetMachine();
        EXPECT_TRUE(l.fresh()) << "not fresh when a run starts";
        l.leave();
        // Stops the test here, because the last check would pass without proving anything if the
        // state had never changed.
        ASSERT_FALSE(l.fresh()) << "the case leaves nothing to reset";
        resetMachine();
        EXPECT_TRUE(l.fresh()) << "kept by the reset";
    }
    // The record case stores stdout here. If the reset kept it, the failed EXPECT would not end
    // the test, and this line stops the pointer from reaching later tests.
    recordFile = nullptr;
}

// The generator starts where a new process starts it, so a run after the
// reset draws what the first run of the process drew.
TEST(ProgramState, TheGeneratorDrawsAgainWhatItDrewAfterTheReset)
{
    resetMachine();
    seedRandom(4711);
    std::vector<int> first;
    for (int i = 0; i < 8; ++i)
        first.push_back(randomInt(1000));
    resetMachine();
    // The same seed follows both resets, so the eight draws agree only if nothing of the first
    // series carries over.
    seedRandom(4711);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(randomInt(1000), first[size_t(i)]);
}

// A reset in the middle of a replacement drops the new file and keeps the
// old one, as a failed write does.
TEST(ProgramState, AResetDuringAWriteKeepsTheOldFile)
{
    resetMachine();
    const std::string folder = makeScratchFolder("state");
    ASSERT_FALSE(folder.empty());
    // The stream is a temporary, closed at the end of this statement, so the old text is on disk
    // before the replacement starts.
    std::ofstream(folder + "A.TXT") << "old\r\n";
    ASSERT_EQ(openForWriting(dataFile, folder, "A.TXT"), "OK");
    writeLine(dataFile, "new");
    // The new file is still open and unfinished at this point.
    resetMachine();
    EXPECT_FALSE(dataFile.open);
    EXPECT_EQ(dataFile.opened.stream, nullptr);
    std::ifstream in(folder + "A.TXT");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "old\r\n");
    // A.TXT alone gives 1; a leftover temporary file would make it 2, and a lost old file 0.
    int files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1) << "no temporary file is left behind";
    std::filesystem::remove_all(folder);
}

} // namespace
