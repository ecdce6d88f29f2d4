// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file and the options box.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/datafiles.h"
#include "base/settings.h"
#include "frontend/options.h"
#include "frontend/startup.h"
#include "game/state.h"
#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "screen/buttons.h"
#include "screen/pictures.h"
#include "tests/support/machine.h"

namespace fs = std::filesystem;

namespace
{

// Checks how the three lines of the settings file become colourSet, speedName, soundOn and the
// step delay, and how the options box changes them and writes them back. The settings are globals,
// and the file lives in a scratch folder that TearDown removes. Keys are queued before optionsBox
// is called, with E last, because the box takes them from the queue and closes on E.
class OptionsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        startKeyboardMachine();
        dataDirectory = makeScratchFolder("options");
        ASSERT_FALSE(dataDirectory.empty());
        pacing.baseDelay = 20;
        // No speed sets a delay of 77, so finding it later shows that the delay was left alone.
        pacing.stepDelay = 77;
    }
    void TearDown() override
    {
        headlessOnRead = nullptr;
        fs::remove_all(dataDirectory);
    }

    void writeSettings(const std::string &bytes)
    {
        // The folder name already ends in a separator. The unnamed stream closes at the end of the
        // statement, so the bytes are in the file before anything reads it.
        std::ofstream(dataDirectory + "KORVELIN.INI", std::ios::binary) << bytes;
    }
    std::string settingsFile()
    {
        std::ifstream in(dataDirectory + "KORVELIN.INI", std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // The screen of a human player's turn, as the options box finds it; the
    // roles come before the settings, as in a start-up pass.
    void openGameScreen()
    {
        setColourRoles();
        setUpScreen();
        gameState.playerCount = 2;
        gameState.currentPlayer = 1;
        gameState.computerSolo = false;
        applyButtonMask(commandBarMask);
    }
    void type(const std::string &codes) { typeKeys(codes); }

    std::deque<uint8_t> &keys = fedKeys;
};

TEST_F(OptionsTest, SettingsFileLines)
{
    // The number may have blanks before it and text after it, and is kept in a byte, so 300
    // becomes 300 - 256 = 44. The speed is cut to six characters: NORMALLY counts as NORMAL, while
    // SLOW with two blanks matches no speed. Sound is on for exactly ON, so a trailing blank,
    // lower case or a missing line turns it off.
    const struct {
        const char *file;
        int set;
        const char *speed;
        bool sound;
        int stepDelay;
    } cases[] = {
        {"3\r\nFAST\r\nON\r\n", 3, "FAST", true, 6},
        {"1\r\nSLOW\r\nOFF\r\n", 1, "SLOW", false, 38},
        {"  7 the set\r\nNORMALLY\r\nON \r\n", 7, "NORMAL", false, 20},
        // Six characters that are none of the three words: the delay stays.
        {"2\r\nSLOW  \r\non\r\n", 2, "SLOW  ", false, 77},
        {"200\r\nFAST\r\nON\r\n", 200, "FAST", true, 6},
        {"300\r\nFAST\r\nON\r\n", 44, "FAST", true, 6},
        {"5\r\n", 5, "", false, 77},
    };
    for (auto c : cases) {
        // An unknown speed leaves the delay as it is, so without this the previous case's delay
        // would carry over.
        pacing.stepDelay = 77;
        writeSettings(c.file);
        readSettings();
        EXPECT_EQ(colourSet, c.set) << c.file;
        EXPECT_EQ(speedName, c.speed) << c.file;
        EXPECT_EQ(soundOn, c.sound) << c.file;
        EXPECT_EQ(pacing.stepDelay, c.stepDelay) << c.file;
    }
}

TEST_F(OptionsTest, AColourSetNumberFromTheFileProgramsThePalette)
{
    writeSettings("5\r\nNORMAL\r\nON\r\n");
    // Reading the settings is enough to program the palette; no separate call applies the set.
    readSettings();
    EXPECT_EQ(surface.registers[2][2], 45); // set 5, entry 2 blue
}

TEST_F(OptionsTest, AnEmptyFirstLineTakesTheSpeedForTheNumber)
{
    writeSettings("\r\nNORMAL\r\nON\r\n");
    // The exit happens in a child process, so the test run goes on. Code 106 sets a bad number
    // apart from the 104 of a missing file.
    EXPECT_EXIT(readSettings(), ::testing::ExitedWithCode(106), "KORVELIN.INI");
}

TEST_F(OptionsTest, AMissingSettingsFileStopsTheProgram)
{
    EXPECT_EXIT(readSettings(), ::testing::ExitedWithCode(104), "KORVELIN.INI");
}

TEST_F(OptionsTest, ClosingWithoutAChangeStillRewritesTheFile)
{
    writeSettings("  1 comment\r\nNORMAL and more\r\nON\r\n");
    openGameScreen();
    readSettings();
    // A small e closes the box just as E does.
    type("e");
    optionsBox();
    EXPECT_EQ(settingsFile(), "1\r\nNORMAL\r\nON\r\n");
    EXPECT_EQ(timesDrawn("**  OPTIONS BOX  **"), 1);
    EXPECT_EQ(timesDrawn("SET 1"), 1);
    EXPECT_TRUE(buttons[1].active);
    EXPECT_EQ(GetPixel(390, 400), backgroundColour); // the box is wiped
}

TEST_F(OptionsTest, EachButtonCyclesItsSetting)
{
    writeSettings("9\r\nSLOW\r\nON\r\n");
    openGameScreen();
    readSettings();
    type("CC");                     // 9 -> 10 -> 1
    type("SSS");                    // SLOW -> NORMAL -> FAST -> SLOW
    type("UU");                     // ON -> OFF -> ON
    // The length is given because the leading zero byte would otherwise end the string at once.
    type(std::string("\0\x12", 2)); // an extended key whose scan code is E: ignored
    // This change from ON to OFF shows that the box was still open after the extended key.
    type("U");
    type("E");
    optionsBox();
    EXPECT_EQ(colourSet, 1);
    EXPECT_EQ(speedName, "SLOW");
    EXPECT_FALSE(soundOn);
    EXPECT_EQ(pacing.stepDelay, 38);
    EXPECT_EQ(settingsFile(), "1\r\nSLOW\r\nOFF\r\n");
    EXPECT_EQ(timesDrawn("SET 10"), 1);
    EXPECT_EQ(timesDrawn("FAST"), 1);
    // The first and third U each draw OFF; the second goes back to ON.
    EXPECT_EQ(timesDrawn("OFF"), 2);
}

TEST_F(OptionsTest, SetsAboveTenCountOnThroughZero)
{
    // Only 10 goes back to 1; a larger set counts on, and 255 is where the byte wraps to 0.
    writeSettings("255\r\nSLOW  \r\nON\r\n");
    openGameScreen();
    readSettings();
    type("CCS");
    type("E");
    optionsBox();
    EXPECT_EQ(colourSet, 1); // 255 -> 0 -> 1
    EXPECT_EQ(timesDrawn("SET 0"), 1);
    EXPECT_EQ(speedName, "SLOW  "); // a word none of the three never changes
    EXPECT_EQ(settingsFile(), "1\r\nSLOW  \r\nON\r\n");
}

} // namespace
