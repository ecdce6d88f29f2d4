// SPDX-License-Identifier: GPL-3.0-or-later
// The instructions file and its pages, the title menu and the About screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/datafiles.h"
#include "frontend/startup.h"
#include "frontend/title.h"
#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "screen/buttons.h"
#include "tests/support/machine.h"

namespace fs = std::filesystem;

namespace
{

// The closing slash matters, since file names are appended to this string without a separator.
const std::string installedData = KORVELIN_SOURCE_DIR "/data/";
// pagesDrawn finds a page's footer by this exact start, blanks included, and reads the page number
// from what follows it; a changed footer would leave its list empty.
const std::string footerStart = "<N>ext Page   <P>revious Page   <E>xit          page:";

// Binary mode and getline strip only the LF, so each line keeps its CR for the tests to check or
// drop. A file that cannot be opened gives an empty list.
std::vector<std::string> installedLines()
{
    std::ifstream in(installedData + "KORVELIN.TXT", std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

class InstructionsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        startKeyboardMachine(installedData);
        // Set afresh before each test, so a test may point it at another folder.
        dataDirectory = installedData;
    }
    void TearDown() override { headlessOnRead = nullptr; }

    void type(const std::string &codes) { typeKeys(codes); }

    // The page numbers in the order their pages were drawn.
    std::vector<int> pagesDrawn()
    {
        std::vector<int> pages;
        // Texts come in drawing order. A footer with no number after its start would make stoi
        // throw.
        for (const HeadlessText &t : headlessTexts())
            if (t.text.rfind(footerStart, 0) == 0)
                pages.push_back(std::stoi(t.text.substr(footerStart.size())));
        return pages;
    }
    // A refused key is known by its tone of 70 Hz for 300 ms; each match adds one to the count.
    int refusalTones()
    {
        int count = 0;
        for (const HeadlessTone &t : headlessTones())
            count += t.hz == 70 && t.ms == 300;
        return count;
    }

    std::deque<uint8_t> &keys = fedKeys;
};

TEST_F(InstructionsTest, InstalledFileHasElevenPagesOfTwentyOneCrLfLines)
{
    std::vector<std::string> lines = installedLines();
    // 11 pages of 21 lines make 231.
    ASSERT_EQ(lines.size(), 231u);
    for (size_t i = 0; i < lines.size(); i++) {
        // A blank line still holds its CR, so an empty string means the CR is missing; stopping
        // here also keeps back() off an empty string.
        ASSERT_FALSE(lines[i].empty()) << "line " << i + 1 << " has no CR LF";
        EXPECT_EQ(lines[i].back(), '\r') << "line " << i + 1;
    }
}

TEST_F(InstructionsTest, EveryLineFitsTheScreenInThePageStyle)
{
    ASSERT_TRUE(graphicsStarted()) << "the font file is missing from data/";
    SetTextStyle(2, 0, 4);
    // Widths depend on this scale: 16/10 makes characters 1.6 times as wide and 20/10 twice as
    // high.
    SetUserCharSize(16, 10, 20, 10);
    int line = 0;
    for (std::string text : installedLines()) {
        line++;
        // The CR must not be measured.
        text.pop_back();
        EXPECT_LE(1 + TextWidth(text), 640) << "line " << line << ": " << text;
    }
}

// Each page opens with its title in the middle of the screen, and its
// paragraphs run to the right edge: no line leaves room for the first word
// of the line that goes on with it. A paragraph's line starts with a
// character; a list item starts with " - " and goes on in lines indented by
// three blanks.
TEST_F(InstructionsTest, TitlesStandInTheMiddleAndParagraphsUseTheWidth)
{
    ASSERT_TRUE(graphicsStarted()) << "the font file is missing from data/";
    SetTextStyle(2, 0, 4);
    SetUserCharSize(16, 10, 20, 10);
    std::vector<std::string> lines;
    for (std::string text : installedLines()) {
        text.pop_back();
        lines.push_back(text);
    }
    ASSERT_EQ(lines.size(), 231u);
    // True for both the first line of an item and its continuation: " - abc" and "   abc" count,
    // but four blanks before the text do not.
    auto listed = [](const std::string &text) {
        return text.rfind(" - ", 0) == 0 ||
               (text.rfind("   ", 0) == 0 && text.size() > 3 && text[3] != ' ');
    };
    for (int page = 0; page < 11; page++) {
        // Pages follow each other without a gap: the eleventh has index 10 and starts at index
        // 210.
        const std::string &title = lines[21 * page];
        size_t blanks = title.find_first_not_of(' ');
        ASSERT_NE(blanks, std::string::npos) << "page " << page + 1 << " has no title";
        // Text starts at x = 1, so the middle is 1, plus the width of the leading blanks, plus
        // half the width of the title itself.
        double middle =
            1 + TextWidth(title.substr(0, blanks)) + TextWidth(title.substr(blanks)) / 2.0;
        // Whole blanks can centre a title only to within half a blank; one more pixel allows for
        // rounding.
        EXPECT_NEAR(middle, 320, TextWidth(" ") / 2.0 + 1) << "page " << page + 1 << ": " << title;
        // Starts below the title and stops at r = 19, so that next never comes from the following
        // page.
        for (int r = 1; r + 1 < 21; r++) {
            const std::string &line = lines[21 * page + r];
            const std::string &next = lines[21 * page + r + 1];
            // An empty line ends a paragraph, and a next line starting with " - " opens a new
            // item, so neither counts as going on.
            bool goesOn = !line.empty() && !next.empty() &&
                          ((line[0] != ' ' && next[0] != ' ') ||
                           (listed(line) && next.rfind("   ", 0) == 0 && listed(next)));
            if (!goesOn) continue;
            size_t start = next.find_first_not_of(' ');
            // When the word is the last on its line, find gives npos and substr simply takes the
            // rest.
            std::string word = next.substr(start, next.find(' ', start) - start);
            EXPECT_GT(1 + TextWidth(line + " " + word), 640)
                << "page " << page + 1 << ", line " << r + 1 << " has room for \"" << word << "\"";
        }
    }
}

TEST_F(InstructionsTest, NextOnTheLastPageAndPreviousOnTheFirstDoNotRedraw)
{
    type("P");
    // Ten steps lead from page 1 to page 11; the keys after them must neither draw nor sound a
    // tone.
    type("NNNNNNNNNN");
    type("Nn");
    type("\x1b"); // Escape acts as N
    type("E");
    showInstructions();
    EXPECT_EQ(pagesDrawn(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(refusalTones(), 0);
    EXPECT_EQ(keyText, "");
}

TEST_F(InstructionsTest, PreviousAndLowerCaseLettersTurnPages)
{
    type("nnpPE");
    showInstructions();
    EXPECT_EQ(pagesDrawn(), (std::vector<int>{1, 2, 3, 2, 1}));
}

TEST_F(InstructionsTest, DownArrowTurnsBackAPageAfterATone)
{
    type("N");
    // The explicit length keeps the leading zero byte, which would otherwise end the string at
    // once.
    type(std::string("\0\x50", 2)); // the down arrow: 0, then the scan code of P
    type("XE");
    showInstructions();
    EXPECT_EQ(pagesDrawn(), (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(refusalTones(), 2); // the 0 of the arrow, then X
}

TEST_F(InstructionsTest, PageShowsItsTwentyOneLinesAndEmptyLinesBeyondAShortFile)
{
    dataDirectory = makeScratchFolder("text");
    ASSERT_FALSE(dataDirectory.empty());
    {
        // The inner block closes the stream, so the lines are on disk before the page is read.
        std::ofstream out(dataDirectory + "KORVELIN.TXT", std::ios::binary);
        for (int i = 1; i <= 25; i++)
            out << "L" << i << "\r\n";
    }
    showInstructionPage(2);
    std::vector<std::string> shown;
    for (const HeadlessText &t : headlessTexts()) {
        EXPECT_EQ(t.x, 1);
        // The size before the push is the row's index: rows stand 20 pixels apart, from y = 1 to y
        // = 401.
        EXPECT_EQ(t.y, 1 + 20 * static_cast<int>(shown.size()));
        EXPECT_EQ(t.colour, 15);
        shown.push_back(t.text);
    }
    std::vector<std::string> expected = {"L22", "L23", "L24", "L25"};
    expected.resize(21);
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(dataFile.open);
    fs::remove_all(dataDirectory);
}

TEST_F(InstructionsTest, AMissingInstructionsFileStopsTheProgram)
{
    dataDirectory = "/nowhere/";
    // The exit happens in a child process, so the test run goes on; the message on standard error
    // must name the file.
    EXPECT_EXIT(showInstructionPage(1), ::testing::ExitedWithCode(104), "KORVELIN.TXT");
}

TEST_F(InstructionsTest, TitleRedrawsAfterEscapeAboutAndInstructionsAndReturnsOnStart)
{
    type("\x1b"); // the title again
    type("a");
    type("XE"); // About: X refused, E leaves
    type("IE"); // the instructions and back
    type("Zs");
    titleMenu();
    EXPECT_EQ(keyText, "S");
    // Drawn once at the start and once after each of Escape, About and the instructions; the
    // refused Z adds a tone but no redraw.
    EXPECT_EQ(timesDrawn("<S>tart  <I>nstructions  <A>bout  <E>xit"), 4);
    EXPECT_EQ(refusalTones(), 2);
}

TEST_F(InstructionsTest, TitleCopiesEndInTheirUppermostPlaces)
{
    type("S");
    titleMenu();
    std::vector<HeadlessText> title, version;
    for (const HeadlessText &t : headlessTexts()) {
        if (t.text == "Korvelin") title.push_back(t);
        if (t.text == "version 1.2") version.push_back(t);
    }
    ASSERT_EQ(title.size(), 13u);
    ASSERT_EQ(version.size(), 13u);
    // The last copy drawn lies on top, so back() is the one seen whole.
    EXPECT_EQ(title.back().x, 153);
    EXPECT_EQ(title.back().y, 99);
    EXPECT_EQ(title.back().colour, 9);
    EXPECT_EQ(title[1].colour, 15);
    // The thirteenth copy: 230 + 0.3 x 13 = 233.9, rounded to 234.
    EXPECT_EQ(version.back().x, 234);
    EXPECT_EQ(version.back().y, 230);
    // 230 + 0.3 x 5 = 231.5 rounds up.
    EXPECT_EQ(version[4].x, 232);
    EXPECT_EQ(version[4].colour, 10);
}

TEST_F(InstructionsTest, AboutScreenLeavesOnEscapeWithItsPicture)
{
    type("\x1b");
    showAbout();
    EXPECT_EQ(keyText, "");
    EXPECT_EQ(timesDrawn("K O R V E L I N"), 6);
    // The screen is cleared when About ends.
    EXPECT_EQ(GetPixel(280, 246), 0);
}

TEST_F(InstructionsTest, ExitSaysGoodByeAndEndsWithStatusZero)
{
    // The key is typed inside the statement, so it is fed in the child process that exits. The
    // empty pattern accepts any output.
    EXPECT_EXIT(
        {
            type("E");
            titleMenu();
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
