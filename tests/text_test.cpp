// SPDX-License-Identifier: GPL-3.0-or-later
// The small text helpers.
#include <gtest/gtest.h>

#include <string>

#include "base/text.h"

namespace
{

// Checks the text helpers on literal inputs, mostly at their limits: empty text, counts that are
// zero, negative or too long, and numbers that cannot be read. The helpers are called
// independently, with no shared state or order.
TEST(Text, RepeatLeftAndRight)
{
    EXPECT_EQ(repeatChar('*', 3), "***");
    EXPECT_EQ(repeatChar('*', 0), "");
    EXPECT_EQ(repeatChar('*', -2), "");
    EXPECT_EQ(leftPart("COMPUTER", 4), "COMP");
    EXPECT_EQ(leftPart("ABC", 10), "ABC");
    EXPECT_EQ(leftPart("ABC", 0), "");
    EXPECT_EQ(rightPart("C:\\GAMES", 1), "S");
    EXPECT_EQ(rightPart("ABC", 3), "ABC");
    EXPECT_EQ(rightPart("ABC", 0), "");
}

TEST(Text, UpperCaseTouchesOnlyLatinLetters)
{
    EXPECT_EQ(upperCase("comp 1"), "COMP 1");
    // The characters next to a to z and A to Z in ASCII catch a range that is one too wide.
    EXPECT_EQ(upperCase("aZz{`@[_"), "AZZ{`@[_");
    std::string high = "\xe4\x81";
    EXPECT_EQ(upperCase(high), high);
}

TEST(Text, TrimRemovesBlanksOnly)
{
    // Tabs stay, and text made of blanks alone becomes empty.
    const struct {
        const char *text, *left, *right;
    } cases[] = {
        {"  AB C  ", "AB C  ", "  AB C"}, {"    ", "", ""}, {"", "", ""},
        {"\tX\t", "\tX\t", "\tX\t"},      {"X", "X", "X"},
    };
    for (auto c : cases) {
        EXPECT_EQ(trimLeft(c.text), c.left) << '"' << c.text << '"';
        EXPECT_EQ(trimRight(c.text), c.right) << '"' << c.text << '"';
    }
}

TEST(Text, NumbersToTextAndBack)
{
    EXPECT_EQ(numberText(0), "0");
    EXPECT_EQ(numberText(37), "37");
    EXPECT_EQ(numberText(-25), "-25");
    // Unreadable text gives 0 and false, also when digits come first, as in "1a", or the number is
    // too large for a long.
    const struct {
        const char *text;
        long value;
        bool ok;
    } cases[] = {
        {"0", 0, true},   {"007", 7, true}, {"-12", -12, true},
        {"+5", 5, true},  {"", 0, false},   {"-", 0, false},
        {"1a", 0, false}, {" 1", 0, false}, {"99999999999999999999", 0, false},
    };
    for (auto c : cases) {
        // Starts as the opposite of the expected result, so a call that never sets it fails.
        bool ok = !c.ok;
        EXPECT_EQ(textToNumber(c.text, &ok), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    EXPECT_EQ(textToNumber("42"), 42);
}

} // namespace
