// SPDX-License-Identifier: GPL-3.0-or-later
// The stroked font: measures that hold what is drawn at every size the game
// uses, the metrics the screen layout relies on, and a loader that refuses
// every damaged font file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/font.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "tests/support/scratch.h"

namespace
{

// Checks the stroked font by measuring a text, drawing it on the in-memory surface and comparing
// the box of non-zero pixels with the measure. The loaded font, the text style, the colour and the
// surface are state shared by the whole process, so the base fixture resets them and loads the
// real font file before each test. A table of styles drives the size checks. The derived fixture
// adds a scratch folder, where altered copies of the font file are written and then handed to
// loadStrokeFont or InitGraph.
const std::string fontPath = KORVELIN_SOURCE_DIR "/data/STROKE.FNT";

// Gives an empty string when the file cannot be opened, so a caller has to check for that before
// building on the text. Binary mode keeps the line ends as they are on disk.
std::string readFile(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// One text scale to test. Calling set changes the global text style, which stays in force until
// the next change.
struct Style {
    const char *name;
    std::function<void()> set;
    int height; // TextHeight
};

// The heights follow from a cell 10 units high, which size 4 draws one to one. Other sizes scale
// by size/4 and round up: size 5 gives 12.5, so 13, and size 7 gives 17.5, so 18. A user size
// scales the height by its second fraction: 20/10 gives 20.
const std::vector<Style> &styles()
{
    static const std::vector<Style> all = {
        {"size 1", [] { SetTextStyle(2, 0, 1); }, 3},
        {"size 4", [] { SetTextStyle(2, 0, 4); }, 10},
        {"size 5", [] { SetTextStyle(2, 0, 5); }, 13},
        {"size 6", [] { SetTextStyle(2, 0, 6); }, 15},
        {"size 7", [] { SetTextStyle(2, 0, 7); }, 18},
        {"size 10", [] { SetTextStyle(2, 0, 10); }, 25},
        {"user 8/1 12/1", [] { SetUserCharSize(8, 1, 12, 1); }, 120},
        {"user 3/1 5/1", [] { SetUserCharSize(3, 1, 5, 1); }, 50},
        {"user 16/10 20/10", [] { SetUserCharSize(16, 10, 20, 10); }, 20},
        {"user 12/5 7/2",
         [] {
             // Size 7 is set first to show that the user scale replaces it and does not multiply
             // it: 10 * 7/2 is 35, whereas starting from the 18 of size 7 would give 63.
             SetTextStyle(2, 0, 7);
             SetUserCharSize(12, 5, 7, 2);
         },
         35},
    };
    return all;
}

// The box of the pixels drawn, or empty when nothing was drawn.
struct Ink {
    // While this is false the four edges mean nothing; their zeros do not stand for a pixel at (0,
    // 0).
    bool any = false;
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Scans the whole surface and counts any colour but 0 as ink, so it sees everything drawn since
// the last surfaceReset. The right and bottom edges are inclusive.
Ink inkOnScreen()
{
    Ink ink;
    for (int y = 0; y < screenHeight; ++y)
        for (int x = 0; x < screenWidth; ++x) {
            if (surface.pixels[y][x] == 0) continue;
            // The first pixel found sets all four edges. Starting from the zeros instead would pin
            // left and top to 0.
            if (!ink.any) ink = {true, x, y, x, y};
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    return ink;
}

class FontTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        headlessReset();
        // The font has to be in place before a test measures or draws. A failed load ends the
        // set-up here and fails the test.
        ASSERT_TRUE(loadStrokeFont(fontPath));
        surfaceReset();
        SetColor(15);
        SetTextStyle(2, 0, 4);
    }

    // Draws text at (x, y) on a clear screen and checks that its pixels stay
    // inside the measured box.
    void expectInsideBox(int x, int y, const std::string &text)
    {
        // Clears what an earlier text left, as the ink box cannot tell one text from another. The
        // drawing stays on the surface afterwards, and callers look at it again.
        surfaceReset();
        int width = TextWidth(text), height = TextHeight(text);
        OutTextXY(x, y, text);
        Ink ink = inkOnScreen();
        // A blank text passes without a check; whether ink was due is for the caller to decide.
        if (!ink.any) return;
        EXPECT_GE(ink.left, x) << text;
        EXPECT_GE(ink.top, y) << text;
        // The measure is a count of columns, so the last one allowed is x + width - 1: at x = 17 a
        // width of 6 permits columns 17 to 22.
        EXPECT_LE(ink.right, x + width - 1) << text;
        EXPECT_LE(ink.bottom, y + height - 1) << text;
    }
};

TEST_F(FontTest, HeightsAtEverySizeTheGameUses)
{
    for (const Style &style : styles()) {
        style.set();
        EXPECT_EQ(TextHeight("Ag"), style.height) << style.name;
        // The height belongs to the style and not to the text, so an empty string has it too.
        EXPECT_EQ(TextHeight(""), style.height) << style.name;
    }
}

TEST_F(FontTest, EveryCharacterStaysInsideItsMeasureAtEverySize)
{
    for (const Style &style : styles()) {
        SCOPED_TRACE(style.name);
        style.set();
        for (int code = 32; code <= 126; ++code) {
            std::string text(1, static_cast<char>(code));
            // An origin away from the screen's edges leaves room for stray pixels to the left and
            // above, where they can be seen instead of being cut off.
            expectInsideBox(17, 11, text);
            if (code != ' ') {
                // Looks at the drawing expectInsideBox left behind. Without this a glyph that drew
                // nothing would pass, because an empty box is accepted there.
                EXPECT_TRUE(inkOnScreen().any) << text;
            }
        }
    }
}

TEST_F(FontTest, RealTextsStayInsideTheirMeasure)
{
    const char *texts[] = {"** MESSAGE BOX **",
                           "Tiles Left: 106",
                           "<S>tart  <I>nstructions  <A>bout  <E>xit",
                           " -0025",
                           "Korvelin",
                           "version 1.2",
                           "K O R V E L I N",
                           "Any suggestions are welcomed !!",
                           "HALL OF FAME",
                           "jumpy gq|}~"};
    for (const Style &style : styles()) {
        SCOPED_TRACE(style.name);
        style.set();
        for (const char *text : texts) {
            // Drawn from x = 1, a text of this width ends in column 1 + width - 1, which must not
            // pass screenWidth - 1. Wider texts are left out at that scale, since they would run
            // off the screen.
            if (TextWidth(text) <= screenWidth - 1) expectInsideBox(1, 1, text);
        }
    }
}

TEST_F(FontTest, WidthIsTheSumOfTheAdvances)
{
    for (const Style &style : styles()) {
        style.set();
        // Only at size 4 are advances unscaled. Elsewhere rounding each part and adding can give
        // more than rounding the whole, so the sum need not match.
        if (textCharSize() != 4) continue;
        EXPECT_EQ(TextWidth("Tiles Left: 106"),
                  TextWidth("Tiles ") + TextWidth("Left: ") + TextWidth("106"));
    }
    SetTextStyle(2, 0, 4);
    int units = TextWidth("HINT USED");
    SetTextStyle(2, 0, 8);
    EXPECT_EQ(TextWidth("HINT USED"), 2 * units);
    SetUserCharSize(12, 5, 7, 2);
    // The width is scaled as a whole and rounded up once; adding 4 before dividing by 5 does that.
    // For 52 units, 52 * 12 is 624, and 628 / 5 gives 125 for the exact 124.8. The size 8 set just
    // before has no part in it.
    EXPECT_EQ(TextWidth("HINT USED"), (units * 12 + 4) / 5);
    EXPECT_EQ(TextWidth(""), 0);
}

TEST_F(FontTest, CapitalsFitTheButtonCaptions)
{
    for (char c = 'A'; c <= 'Z'; ++c) {
        std::string letter(1, c);
        int advance = TextWidth(letter);
        if (c == 'I') {
            EXPECT_LT(advance, 6);
        } else {
            EXPECT_GE(advance, 5) << letter;
            EXPECT_LE(advance, 7) << letter;
        }
        surfaceReset();
        OutTextXY(100, 100, letter);
        Ink ink = inkOnScreen();
        EXPECT_GE(ink.top, 101) << letter;    // below y
        EXPECT_LE(ink.bottom, 111) << letter; // above the underline at y + 12
        EXPECT_LE(ink.right - ink.left + 1, 5) << letter;
    }
    // Digits all advance alike, so that scores keep their places.
    for (char c = '0'; c <= '9'; ++c)
        EXPECT_EQ(TextWidth(std::string(1, c)), TextWidth("0"));
    // The score is cleared from y + 8 at its size; its digits must start there.
    SetUserCharSize(12, 5, 7, 2);
    surfaceReset();
    OutTextXY(0, 0, "-0123456789");
    EXPECT_GE(inkOnScreen().top, 8);
    EXPECT_LE(inkOnScreen().bottom, TextHeight("0") + 2);
}

TEST_F(FontTest, CharactersOutsideTheFontAdvanceLikeABlank)
{
    // These lie on both sides of the range 32 to 126. The byte 0xCD is negative where char is
    // signed, and the string holding a single NUL has length one, so a measure that stopped at a
    // terminator would give 0.
    for (std::string odd : {std::string(1, '\x01'), std::string(1, '\x7f'), std::string(1, '\xcd'),
                            std::string(1, '\0')}) {
        EXPECT_EQ(TextWidth(odd), TextWidth(" "));
        surfaceReset();
        OutTextXY(10, 10, odd);
        EXPECT_FALSE(inkOnScreen().any);
    }
    // The literal is split because a hex escape takes every hex digit that follows, and B is one.
    EXPECT_EQ(TextWidth(std::string("A\xcd") + "B"), TextWidth("A B"));
}

TEST_F(FontTest, UserSizeReportsSizeZeroUntilTheNextStyle)
{
    SetTextStyle(2, 0, 6);
    EXPECT_EQ(textCharSize(), 6);
    SetUserCharSize(16, 10, 20, 10);
    EXPECT_EQ(textCharSize(), 0);
    // A zero divisor in the width refuses the whole call: the valid 1/1 for the height is not
    // taken either, or the height would be 10 and not 20.
    SetUserCharSize(1, 0, 1, 1); // refused: keeps the user size
    EXPECT_EQ(TextHeight("A"), 20);
    SetTextStyle(2, 0, 5);
    EXPECT_EQ(textCharSize(), 5);
}

TEST_F(FontTest, TextIsDrawnInTheCurrentColourWhateverTheLineStyle)
{
    // A dotted, thick line style would leave gaps in the uprights or widen them if text drawing
    // used it.
    SetLineStyle(dottedLine, 0, thickWidth);
    SetColor(9);
    uint64_t before = surface.changes;
    OutTextXY(50, 50, "H");
    // The letter takes several strokes, yet the surface counts the text as one change.
    EXPECT_EQ(surface.changes, before + 1);
    // H: two full uprights, one pixel wide.
    for (int y = 52; y <= 58; ++y) {
        EXPECT_EQ(GetPixel(50, y), 9);
        EXPECT_EQ(GetPixel(54, y), 9);
        // The column left of the upright must stay empty; a thick line would spill into it.
        EXPECT_EQ(GetPixel(49, y), 0);
    }
    SetLineStyle(solidLine, 0, normWidth);
    Line(0, 0, 10, 0); // the line style the text found is still in force
    EXPECT_EQ(GetPixel(5, 0), 9);
    EXPECT_EQ(GetPixel(5, 1), 0);
}

class FontFileTest : public FontTest
{
  protected:
    std::string directory; // ends with '/'
    void SetUp() override
    {
        FontTest::SetUp();
        directory = makeScratchFolder("font");
        ASSERT_FALSE(directory.empty());
    }
    void TearDown() override { std::filesystem::remove_all(directory); }

    std::string write(const std::string &text)
    {
        std::string path = directory + "STROKE.FNT";
        // The temporary stream is closed at the end of this statement, so the bytes are on file
        // before the path reaches the loader. Each call replaces the file written before.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

// Changes the first match only, and returns the text untouched when there is none. In the table of
// damaged files such a miss shows up as a failure, because the intact font would load.
std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST_F(FontFileTest, DamagedFilesAreRefused)
{
    const std::string good = readFile(fontPath);
    ASSERT_FALSE(good.empty());
    // Each case spoils one thing in a good file where it can. Patterns for a glyph line begin with
    // a line feed, so that they match at the start of a line and not inside another number. Glyph
    // 46 has advance 2 in a cell 10 high, so x may be 0 or 1 and y 0 to 9; the cases try 2 and 10,
    // the first values outside.
    struct Case {
        const char *what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"header only", "KORVELIN-STROKE-FONT 1\nheight 10\n"},
        {"wrong magic", replaced(good, "KORVELIN-STROKE-FONT", "BGI-FONT")},
        {"wrong version", replaced(good, "KORVELIN-STROKE-FONT 1", "KORVELIN-STROKE-FONT 2")},
        {"no height", replaced(good, "height 10\n", "")},
        {"height zero", replaced(good, "height 10", "height 0")},
        {"huge height", replaced(good, "height 10", "height 99999")},
        {"missing glyph", replaced(good, "\n65 6 ", "\n#65 6 ")},
        {"duplicate glyph", good + "65 6 | 0,0\n"},
        {"code outside", good + "127 6 | 0,0\n"},
        {"point beyond the advance", replaced(good, "\n46 2 | 0,8", "\n46 2 | 2,8")},
        {"point below the cell", replaced(good, "\n46 2 | 0,8", "\n46 2 | 0,10")},
        {"negative point", replaced(good, "\n46 2 | 0,8", "\n46 2 | -1,8")},
        {"broken point", replaced(good, "\n46 2 | 0,8", "\n46 2 | 0;8")},
        {"half a point", replaced(good, "\n46 2 | 0,8", "\n46 2 | 0,")},
        {"empty stroke", replaced(good, "\n46 2 | 0,8", "\n46 2 | 0,8 |")},
        {"no bar", replaced(good, "\n46 2 | 0,8", "\n46 2 0,8")},
        {"letters in a number", replaced(good, "\n46 2 ", "\n46 2x ")},
        {"huge advance", replaced(good, "\n46 2 ", "\n46 99999999999 ")},
        {"too many points", replaced(
                                good, "\n46 2 | 0,8",
                                "\n46 2 |" +
                                    [] {
                                        std::string points;
                                        // Each of the 40 points is valid by itself, so only their
                                        // number can get the file refused.
                                        for (int i = 0; i < 40; ++i)
                                            points += " 0,8";
                                        return points;
                                    }())},
        {"endless line", good + "# " + std::string(100000, 'x') + "\n"},
        {"binary", std::string("\x00\xff\x13\x37\n\n\x01", 7)},
    };
    for (const Case &c : cases) {
        EXPECT_FALSE(loadStrokeFont(write(c.text))) << c.what;
        // A refused file leaves the font that was there.
        EXPECT_EQ(TextHeight("A"), 10) << c.what;
    }
    // The untouched text goes through the same write and load, which shows that the refusals came
    // from the contents.
    EXPECT_TRUE(loadStrokeFont(write(good)));
    EXPECT_TRUE(loadStrokeFont(write(replaced(good, "\n", "\r\n")))); // CR LF lines too
}

TEST_F(FontFileTest, InitGraphReportsAMissingOrDamagedFontFile)
{
    // The font loaded during set-up does not stand in for the missing file: InitGraph must find
    // one in the directory it is given.
    InitGraph(directory); // no font file there
    EXPECT_EQ(GraphResult(), grFileNotFound);
    EXPECT_FALSE(graphicsStarted());
    // Damaged in two ways: most glyphs are absent, and the point 9,9 lies beyond the advance of 6.
    // The result code is the same as for a missing file.
    write("KORVELIN-STROKE-FONT 1\nheight 10\n65 6 | 9,9\n");
    InitGraph(directory);
    EXPECT_EQ(GraphResult(), grFileNotFound);
    // The directory text is a prefix: ".../korvelin-font-XXXXXXSTROKE.FNT".
    InitGraph(directory.substr(0, directory.size() - 1));
    EXPECT_EQ(GraphResult(), grFileNotFound);
}

TEST_F(FontFileTest, InitGraphStartsWithTheStandardState)
{
    InitGraph(KORVELIN_SOURCE_DIR "/data/");
    if (GraphResult() == grNotDetected) GTEST_SKIP() << "no display in this build";
    ASSERT_EQ(GraphResult(), grOk);
    EXPECT_TRUE(graphicsStarted());
    EXPECT_EQ(GetColor(), 15);
    EXPECT_EQ(textCharSize(), 4);
    EXPECT_EQ(surface.registers[57][2], 63);
    // Bar includes both corners, so this fills two pixels, and the second shows the fill colour
    // that InitGraph left.
    Bar(0, 0, 1, 0);
    EXPECT_EQ(GetPixel(1, 0), 15);
    CloseGraph();
    EXPECT_FALSE(graphicsStarted());
}

// Random damage to the real file: the loader never reads out of bounds (the
// sanitizer build watches) and whatever it accepts still draws inside its
// measures.
TEST_F(FontFileTest, MutatedFilesNeverBreakTheLoader)
{
    const std::string good = readFile(fontPath);
    // The fixed seed makes each run produce the same damage, so a failing round can be repeated.
    std::mt19937 random(1234);
    // Mostly characters the format itself uses, so that many edits still look like font data and
    // get past the first checks.
    const std::string alphabet = "0123456789,| \n#-x";
    for (int round = 0; round < 300; ++round) {
        std::string text = good;
        int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            // The text must not be empty here, as the remainder would divide by zero. At most four
            // edits of up to five bytes each remove 20 bytes, far less than the real file holds.
            size_t at = random() % text.size();
            switch (random() % 3) {
            case 0: text[at] = alphabet[random() % alphabet.size()]; break;
            case 1: text.erase(at, 1 + random() % 5); break;
            default: text.insert(at, 1, alphabet[random() % alphabet.size()]); break;
            }
        }
        // Refusal is a fine outcome; only a file that loads has to keep its drawing inside its
        // measures.
        if (!loadStrokeFont(write(text))) continue;
        SetTextStyle(2, 0, 4);
        for (int code = 32; code <= 126; ++code)
            expectInsideBox(5, 5, std::string(1, static_cast<char>(code)));
    }
    // An accepted mutant remains the font in use, so the real one is put back at the end.
    ASSERT_TRUE(loadStrokeFont(fontPath));
}

} // namespace
