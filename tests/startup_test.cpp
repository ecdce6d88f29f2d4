// SPDX-License-Identifier: GPL-3.0-or-later
// The status line of the text console, the data directory and the
// graphics start with its driver prompt.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "base/datafiles.h"
#include "frontend/startup.h"
#include "game/state.h"
#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "platform/system.h"
#include "screen/pictures.h"
#include "tests/support/machine.h"

namespace
{

// Drives the start of the program on the headless machine and reads back what it leaves behind.
// Text and layout are checked through the console's rows, while colours come from a trace file
// whose console events are parsed into ConsoleWrite entries. The remaining tests feed typed lines
// to the driver prompt and look at the data directory, the graphics state and the alarm tones.
// Working directory and game state are shared by the whole process, so tests that change them put
// them back or run in a child process.
struct ConsoleWrite {
    int row, column, colour;
    std::string text;
};

class StartupTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        resetMachine();
        trace = std::tmpfile();
        headlessSetTrace(trace);
    }
    void TearDown() override
    {
        // Detached before the file is closed, so that nothing can be written to a closed stream.
        headlessSetTrace(nullptr);
        std::fclose(trace);
    }

    // The console writes of the trace so far.
    std::vector<ConsoleWrite> consoleWrites()
    {
        // The same stream is written and read: flushing and rewinding come between the two, and
        // reading to the end leaves the position where later events are appended. Each call
        // returns all writes since SetUp, not just the new ones.
        std::fflush(trace);
        std::rewind(trace);
        std::vector<ConsoleWrite> writes;
        static const std::regex event(
            R"re("ev":"console","row":(\d+),"col":(\d+),"colour":(\d+),"text":"(.*)"\})re");
        char line[4096];
        while (std::fgets(line, sizeof line, trace) != nullptr) {
            std::cmatch m;
            if (std::regex_search(line, m, event))
                writes.push_back({std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), m[4]});
        }
        return writes;
    }

    std::FILE *trace = nullptr;
};

std::string rowOf80DoubleLines()
{
    std::string row;
    for (int i = 0; i < 80; i++)
        row += "\u2550";
    return row;
}

// The column is 40 minus half the visible count, rounded down: "File NOT Found" has 14 characters,
// so 40 - 7 = 33. In "A~~B@@C~" all five markup characters are left out of the count though two of
// them are shown, which leaves 3 and gives 40 - 1 = 39.
TEST_F(StartupTest, StatusLineIsCentredOnItsVisibleCharacters)
{
    const struct {
        const char *text;
        int column;
        const char *shown;
    } cases[] = {
        {"File ~N~O~T Found", 33, "File NOT Found"},
        {"Error Code: -3", 33, "Error Code: -3"},
        {"OK", 39, "OK"},
        {"", 40, ""},
        // Escaped markup characters still count as markup when centring.
        {"A~~B@@C~", 39, "A~B@C"},
    };
    for (auto c : cases) {
        showStatusLine(c.text);
        EXPECT_EQ(headlessConsoleRow(24), rowOf80DoubleLines());
        // Column 33 means 32 spaces before the text. An empty status expects an empty row, not one
        // of 39 spaces.
        std::string expected = std::string(*c.shown ? c.column - 1 : 0, ' ') + c.shown;
        EXPECT_EQ(headlessConsoleRow(25), expected) << c.text;
    }
}

// A "~" makes the next character bright (colour 15) and an "@" makes it blink (31); the rest is
// colour 7. The pieces are joined by colour, so the plain text keeps both spaces, the one before
// "NOT" and the one after it.
TEST_F(StartupTest, MarkedCharactersAreBrightOrBlinking)
{
    showStatusLine("File ~N~O~T @Found");
    std::string bright, blinking, plain;
    for (const ConsoleWrite &w : consoleWrites()) {
        // Row 24 holds the double line, which is no part of the status text.
        if (w.row != 25) continue;
        if (w.colour == 15) bright += w.text;
        if (w.colour == 31) blinking += w.text;
        if (w.colour == 7) plain += w.text;
    }
    EXPECT_EQ(bright, "NOT");
    EXPECT_EQ(blinking, "F");
    EXPECT_EQ(plain, "File  ound");
}

// The 85 characters fill row 25 and run over by 5. The screen scrolls, so the first 80 end up in
// row 24, in place of the double line, and the rest in row 25.
TEST_F(StartupTest, AStatusOfEightyOrMoreCharactersStartsAtColumnOneAndScrolls)
{
    std::string text;
    for (int i = 0; i < 85; i++)
        text += static_cast<char>('A' + i % 26);
    showStatusLine(text);
    EXPECT_EQ(headlessConsoleRow(24), text.substr(0, 80));
    EXPECT_EQ(headlessConsoleRow(25), text.substr(80));
}

TEST_F(StartupTest, DataDirectoryIsTheWholeCurrentDirectoryWithOneSeparator)
{
    std::string before = currentDirectory();
    gameState.endChoice = backToTitle; // a later pass: no graphics are started
    std::string deep = makeScratchFolder("a-directory-name-that-is-longer-than-forty-characters");
    ASSERT_FALSE(deep.empty());
    // Drops the closing separator, so that the expected path below has exactly one.
    deep.pop_back();
    ASSERT_EQ(chdir(deep.c_str()), 0);
    startUp();
    EXPECT_EQ(dataDirectory, deep + "/");
    // The root already ends in its separator and must not get a second one.
    ASSERT_EQ(chdir("/"), 0);
    startUp();
    EXPECT_EQ(dataDirectory, "/");
    EXPECT_EQ(colourSet, 1);
    // Later tests in this process depend on the old working directory and on endChoice.
    EXPECT_EQ(chdir(before.c_str()), 0);
    std::filesystem::remove(deep);
    gameState.endChoice = playOn;
}

TEST_F(StartupTest, GraphicsStartFromTheDataDirectory)
{
    dataDirectory = KORVELIN_SOURCE_DIR "/data/";
    startGraphics();
    ASSERT_TRUE(graphicsStarted()) << "the font file is missing from data/";
    EXPECT_EQ(surface.registers[1][0], 5);
    EXPECT_EQ(surface.registers[1][1], 10);
    EXPECT_EQ(surface.registers[1][2], 48);
}

// "/nowhere/" fails, then the typed "/elsewhere" is tried as "/elsewhere/" and fails too. The
// empty line ends the prompt without a third attempt and leaves dataDirectory empty. Each failure
// sounds the alarm once, hence 2 times 4 tones.
TEST_F(StartupTest, DriverPromptTriesEachTypedDirectoryWithItsSeparatorUntilAnEmptyLine)
{
    dataDirectory = "/nowhere/";
    headlessSetConsoleInput({"/elsewhere", ""});
    startGraphics();
    EXPECT_FALSE(graphicsStarted());
    EXPECT_EQ(dataDirectory, "");
    std::string all;
    for (const std::string &row : headlessConsoleRows())
        all += row + "\n";
    EXPECT_NE(all.find("Error Code: -3"), std::string::npos) << all;
    EXPECT_NE(all.find("Can't Find Graphic Drivers in Current Directory: /nowhere/"),
              std::string::npos);
    // The line break in the searched text pins the end of the row, so a doubled separator would
    // not match.
    EXPECT_NE(all.find("Can't Find Graphic Drivers in Current Directory: /elsewhere/\n"),
              std::string::npos);
    EXPECT_NE(all.find("Enter New Directory:"), std::string::npos);
    // Two rounds of the alarm tune: four 800 Hz tones each.
    int alarms = 0;
    for (const HeadlessTone &t : headlessTones())
        alarms += t.hz == 800;
    EXPECT_EQ(alarms, 8);
}

// The typed path already ends in a separator and is kept unchanged.
TEST_F(StartupTest, ATypedDirectoryThatWorksIsKept)
{
    dataDirectory = "/nowhere/";
    headlessSetConsoleInput({KORVELIN_SOURCE_DIR "/data/"});
    startGraphics();
    EXPECT_TRUE(graphicsStarted());
    EXPECT_EQ(dataDirectory, KORVELIN_SOURCE_DIR "/data/");
}

// The statement runs in a child process, so its exit, its chdir and its endChoice do not touch the
// other tests. Exit code 99 tells a failed chdir from the expected 1.
TEST_F(StartupTest, GivingUpAtTheDriverPromptEndsTheProgramWithAMessage)
{
    EXPECT_EXIT(
        {
            gameState.endChoice = playOn;
            if (chdir("/") != 0) std::_Exit(99);
            headlessSetConsoleInput({""});
            startUp();
        },
        ::testing::ExitedWithCode(1), "korvelin: the graphics could not be started");
}

} // namespace
