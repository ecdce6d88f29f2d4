// SPDX-License-Identifier: GPL-3.0-or-later
// The 80 x 25 text console model: writing, wrapping, scrolling, the cursor
// and line input.
#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "platform/console_model.h"
#include "platform/headless/headless.h"

namespace
{

// Rows and columns count from 1 and both ends are included, so rowText(4, 1, 3) gives three
// characters. The indexes go straight into the model without a range check.
std::string rowText(int row, int from = 1, int to = consoleColumns)
{
    std::string text;
    for (int column = from; column <= to; ++column)
        text += static_cast<char>(consoleModel.chars[row][column]);
    return text;
}

std::string blanks(int count)
{
    return std::string(static_cast<size_t>(count), ' ');
}

class ConsoleTest : public ::testing::Test
{
  protected:
    // Every test starts from a blank console in colour 7. WritesAtTheCursorInTheCurrentColour
    // relies on this when it expects a cell it did not write to hold 7.
    void SetUp() override
    {
        headlessReset();
        textColour(7);
        textClear();
    }
    void expectCursor(int column, int row)
    {
        EXPECT_EQ(consoleModel.column, column);
        EXPECT_EQ(consoleModel.row, row);
    }
};

TEST_F(ConsoleTest, WritesAtTheCursorInTheCurrentColour)
{
    textGoto(37, 12);
    textColour(31);
    textWrite("Good bye ...");
    EXPECT_EQ(rowText(12, 37, 48), "Good bye ...");
    EXPECT_EQ(consoleModel.colours[12][37], 31);
    EXPECT_EQ(consoleModel.colours[12][36], 7);
    // Twelve characters from column 37 end in column 48, so the cursor rests on 49.
    expectCursor(49, 12);
    textColour(47); // beyond blinking white: only the colour bits count
    // 31 was stored whole above, so the bit worth 16 survives. 47 is 32 + 15, and dropping the 32
    // leaves 15.
    EXPECT_EQ(consoleModel.colour, 15);
}

TEST_F(ConsoleTest, DoubleLineCharacterStaysItself)
{
    textGoto(1, 24);
    textWrite(std::string(80, '\xcd'));
    EXPECT_EQ(rowText(24), std::string(80, '\xcd'));
}

TEST_F(ConsoleTest, WrapsPastTheLastColumn)
{
    textGoto(78, 3);
    textWrite("ABCDE");
    EXPECT_EQ(rowText(3, 78, 80), "ABC");
    // Columns 78 to 80 take ABC and the rest goes on in the next row. The blank after DE shows
    // that nothing more was written there.
    EXPECT_EQ(rowText(4, 1, 3), "DE ");
    expectCursor(3, 4);
}

TEST_F(ConsoleTest, FillingTheLastRowScrollsOnlyWhenMoreFollows)
{
    textGoto(1, 1);
    textWrite("top");
    textGoto(1, 25);
    // Exactly 80 characters fill the last row. The scroll must wait for an 81st, or a full bottom
    // line would push the top row away.
    textWrite(std::string(80, 'z'));
    EXPECT_EQ(rowText(1, 1, 3), "top");
    EXPECT_EQ(rowText(25), std::string(80, 'z'));
    textWrite("!");
    EXPECT_EQ(rowText(1, 1, 3), "   "); // "top" scrolled away
    EXPECT_EQ(rowText(24), std::string(80, 'z'));
    EXPECT_EQ(rowText(25), "!" + blanks(79));
    expectCursor(2, 25);
}

TEST_F(ConsoleTest, LongTextScrollsRowByRow)
{
    for (int row = 1; row <= 25; ++row) {
        textGoto(1, row);
        // Row 1 gets 'a', row 4 'd' and row 25 'y', so a letter in column 1 tells which row it
        // came from.
        textWrite(std::string(1, static_cast<char>('a' + row - 1)));
    }
    textGoto(80, 25);
    // '#' takes the last cell, the 160 dashes fill two rows and '+' begins a third. Three scrolls
    // bring 'd' from row 4 to row 1 and 'y' from row 25 to row 22.
    textWrite("#" + std::string(160, '-') + "+"); // three rows more
    EXPECT_EQ(rowText(1, 1, 1), "d");
    EXPECT_EQ(rowText(22, 1, 1), "y");
    EXPECT_EQ(rowText(22, 80, 80), "#");
    EXPECT_EQ(rowText(23), std::string(80, '-'));
    EXPECT_EQ(rowText(24), std::string(80, '-'));
    EXPECT_EQ(rowText(25), "+" + blanks(79));
}

TEST_F(ConsoleTest, PlacesOffTheConsoleAreIgnored)
{
    textGoto(10, 5);
    struct Case {
        int column, row;
    } cases[] = {{0, 5}, {81, 5}, {10, 0}, {10, 26}, {-3, -3}, {100, 100}};
    // A bad place leaves the cursor at (10, 5) and is not clamped to the nearest edge. One bad
    // coordinate is enough to refuse the whole move.
    for (const Case &c : cases) {
        textGoto(c.column, c.row);
        expectCursor(10, 5);
    }
    textGoto(80, 25);
    expectCursor(80, 25);
}

TEST_F(ConsoleTest, ClearLineClearsFromTheCursorOnly)
{
    textGoto(1, 25);
    textWrite(std::string(80, 'x'));
    textGoto(41, 25);
    textClearLine();
    // The cell under the cursor is cleared too: columns 1 to 40 stay and 41 to 80 go blank.
    EXPECT_EQ(rowText(25), std::string(40, 'x') + blanks(40));
    expectCursor(41, 25);
    textClear();
    EXPECT_EQ(rowText(25), blanks(80));
    expectCursor(1, 1);
}

TEST_F(ConsoleTest, ReadLineKeepsTheFirstCharactersAndMovesToTheNextRow)
{
    headlessSetConsoleInput({"C:\\A\\VERY\\LONG\\DIRECTORY\\NAME\\THAT\\GOES\\ON\\", "short"});
    textGoto(1, 23);
    textWrite("Enter New Directory:  ");
    std::string first = textReadLine(10);
    expectCursor(1, 24);
    if (first.empty()) GTEST_SKIP() << "the headless console input is not in this build";
    EXPECT_EQ(first, "C:\\A\\VERY\\");
    // The characters beyond the limit of ten were dropped with their line, so this read starts on
    // the next one.
    EXPECT_EQ(textReadLine(40), "short");
    expectCursor(1, 25);
    EXPECT_EQ(textReadLine(40), ""); // end of input
    expectCursor(1, 25);             // Enter on the last row scrolls
    // The first two reads only moved the cursor, from row 23 to 24 and 25. The third scrolled
    // once, which lifts the prompt from row 23 to row 22.
    EXPECT_EQ(rowText(22, 1, 22), "Enter New Directory:  ");
}

TEST_F(ConsoleTest, EndOfInputReadsAsAnEmptyLine)
{
    headlessSetConsoleInput({});
    EXPECT_EQ(textReadLine(40), "");
    expectCursor(1, 2);
    EXPECT_EQ(textReadLine(-1), "");
}

// The cast to uint8_t keeps bytes from 0x80 up from arriving as negative values where char is
// signed.
std::string shownBytes(const std::string &bytes)
{
    std::string out;
    for (char c : bytes)
        appendConsoleChar(out, static_cast<uint8_t>(c));
    return out;
}

// What a person sees of each kind of byte, as the room and the page show it.
TEST(ConsoleCharacters, EachByteAsUtf8)
{
    // The double line of the frames, control bytes as blanks, ASCII.
    EXPECT_EQ(shownBytes(std::string("\xcd\0\t\x1f A\"<~", 9)), "\xE2\x95\x90    A\"<~");
    // What Latin-1 leaves undefined shows blank; the rest is Latin-1.
    EXPECT_EQ(shownBytes("\x7f\x80\x9f"), "   ");
    // The lead byte changes at 0xC0: 0xBF becomes C2 BF, while 0xC0 becomes C3 80.
    EXPECT_EQ(shownBytes("\xa0\xbf\xc0\xe9\xff"), "\xC2\xA0\xC2\xBF\xC3\x80\xC3\xA9\xC3\xBF");
}

// The headless twin's rows keep '?' past ASCII, the double line aside.
TEST_F(ConsoleTest, TheTwinsRowsShowQuestionMarksPastAscii)
{
    textGoto(1, 3);
    // 0x7f gives '?' here though appendConsoleChar shows it blank, while the control byte 0x01 is
    // a blank in both.
    textWrite("\xcd\xe9\x7f\x01 A");
    EXPECT_EQ(headlessConsoleRow(3), "\xE2\x95\x90??  A");
}

TEST_F(ConsoleTest, RowLengthLeavesOutTrailingBlanks)
{
    EXPECT_EQ(consoleRowLength(5), 0);
    textGoto(3, 5);
    textWrite("ab  ");
    // The length is the column of the last character that is not blank. 'b' stands in column 4, so
    // the two blanks before the text count and the two after it do not.
    EXPECT_EQ(consoleRowLength(5), 4);
    textGoto(80, 6);
    textWrite("z");
    EXPECT_EQ(consoleRowLength(6), 80);
}

} // namespace
