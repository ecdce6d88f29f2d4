// SPDX-License-Identifier: GPL-3.0-or-later
// The indexed surface: colours and registers, lines in their styles, bars
// and their patterns, pixels and saved blocks at the screen edges.
#include <gtest/gtest.h>

#include <vector>

#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"

namespace
{

// Draws on the one global surface and reads the result back, pixel by pixel or as a count of one
// colour over the whole screen. SetUp gives a blank surface with colour 15, solid normal lines and
// a solid fill. Many tests call surfaceReset again between cases and count on it to clear the
// pixels but keep the colour and styles chosen before. The place marks serve the tests of saved
// blocks, where a pixel's value must show where it came from.
class SurfaceTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        headlessReset();
        surfaceReset();
        // Chosen anew for each test, so that a thick line or a hatching set by an earlier one
        // cannot change the counts.
        SetColor(15);
        SetLineStyle(solidLine, 0, normWidth);
        SetFillStyle(solidFill, 15);
    }
};

// Scans the whole screen, so a test that compares totals also notices stray pixels far from the
// points it checks. Each comparison adds 0 or 1.
int countColour(int colour)
{
    int count = 0;
    for (int y = 0; y < screenHeight; ++y)
        for (int x = 0; x < screenWidth; ++x)
            count += surface.pixels[y][x] == colour;
    return count;
}

bool allZero()
{
    return countColour(0) == screenWidth * screenHeight;
}

// A picture in which every pixel tells its place, to see blocks come back.
void drawPlaceMarks()
{
    for (int y = 0; y < screenHeight; ++y)
        for (int x = 0; x < screenWidth; ++x)
            surface.pixels[y][x] = static_cast<uint8_t>((x * 7 + y * 3) % 15 + 1);
}

// Must stay the same formula as in drawPlaceMarks. Marks run from 1 to 15, so 0 means nothing was
// drawn; (100, 50) gives 850 % 15 + 1 = 11. A step right adds 7 and a step down adds 3 before the
// remainder, so a block shifted by one pixel shows.
uint8_t placeMark(int x, int y)
{
    return static_cast<uint8_t>((x * 7 + y * 3) % 15 + 1);
}

TEST_F(SurfaceTest, RegistersStartWithTheEgaColours)
{
    struct Case {
        int reg, r, g, b;
    } cases[] = {
        {0, 0, 0, 0},     {1, 0, 0, 42},    {2, 0, 42, 0},    {4, 42, 0, 0},    {7, 42, 42, 42},
        {20, 42, 21, 0},  {36, 63, 0, 0},   {56, 21, 21, 21}, {57, 21, 21, 63}, {58, 21, 63, 21},
        {61, 63, 21, 63}, {62, 63, 63, 21}, {63, 63, 63, 63},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reg);
        EXPECT_EQ(surface.registers[c.reg][0], c.r);
        EXPECT_EQ(surface.registers[c.reg][1], c.g);
        EXPECT_EQ(surface.registers[c.reg][2], c.b);
    }
    // A pixel holds an entry, and the entry names a register. The two numbers differ for entry 6,
    // which uses register 20, and for entries 8 to 15, which use 56 to 63.
    const int entryRegister[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    for (int entry = 0; entry < 16; ++entry)
        EXPECT_EQ(surface.entryRegister[entry], entryRegister[entry]) << entry;
}

TEST_F(SurfaceTest, PaletteWritesRecolourWithoutTouchingPixels)
{
    // Colour 6 is shown through register 20, the one rewritten below.
    PutPixel(3, 4, 6);
    std::vector<uint32_t> rgb(screenWidth * screenHeight);
    surfaceToRgb(rgb.data());
    EXPECT_EQ(rgb[4 * screenWidth + 3], 0xAA5500u); // brown: 42 -> 0xAA, 21 -> 0x55
    EXPECT_EQ(rgb[0], 0x000000u);

    uint64_t before = surface.changes;
    SetRGBPalette(20, 63, 0, 10);
    EXPECT_EQ(surface.changes, before + 1);
    surfaceToRgb(rgb.data());
    // Components from 0 to 63 are stretched to 0 to 255: 63 becomes 0xFF and 10 becomes 0x28,
    // which is 40.
    EXPECT_EQ(rgb[4 * screenWidth + 3], 0xFF0028u);
    EXPECT_EQ(GetPixel(3, 4), 6);

    SetRGBPalette(64, 1, 1, 1); // no such register
    SetRGBPalette(-1, 1, 1, 1);
    // Writes to a register outside 0 to 63 are dropped and do not count as a change.
    EXPECT_EQ(surface.changes, before + 1);
}

TEST_F(SurfaceTest, RectangleIncludesBothCornersInAnyOrder)
{
    struct Case {
        int x1, y1, x2, y2;
    } cases[] = {{10, 20, 30, 40}, {30, 40, 10, 20}, {30, 20, 10, 40}, {10, 40, 30, 20}};
    for (const Case &c : cases) {
        surfaceReset();
        Rectangle(c.x1, c.y1, c.x2, c.y2);
        for (auto [x, y] : {std::pair{10, 20}, {30, 20}, {10, 40}, {30, 40}})
            EXPECT_EQ(GetPixel(x, y), 15);
        // Both horizontal sides have 21 pixels, x 10 to 30. The vertical sides add 19 each, y 21
        // to 39, since the corners are already counted.
        EXPECT_EQ(countColour(15), 2 * 21 + 2 * 19); // the outline only
        EXPECT_EQ(GetPixel(20, 30), 0);
        EXPECT_EQ(GetPixel(9, 20), 0);
        EXPECT_EQ(GetPixel(31, 40), 0);
    }
}

TEST_F(SurfaceTest, LinesDrawBothEnds)
{
    struct Case {
        // The count is the longer of the two distances plus one: from (20, 10) to (0, 15) it is 20
        // + 1 = 21.
        int x1, y1, x2, y2, pixels;
    } cases[] = {
        {5, 5, 5, 5, 1}, {0, 0, 9, 0, 10}, {3, 9, 3, 0, 10}, {0, 0, 7, 7, 8}, {20, 10, 0, 15, 21}};
    for (const Case &c : cases) {
        surfaceReset();
        Line(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(GetPixel(c.x1, c.y1), 15);
        EXPECT_EQ(GetPixel(c.x2, c.y2), 15);
        EXPECT_EQ(countColour(15), c.pixels);
    }
}

TEST_F(SurfaceTest, LineToMovesAndLineDoesNot)
{
    MoveTo(10, 10);
    LineTo(20, 10);
    LineRel(0, 5);
    EXPECT_EQ(GetPixel(20, 15), 15);
    Line(100, 100, 110, 100);
    // Had Line moved the position to (110, 100), this would end at (90, 100) and leave (0, 15)
    // blank.
    LineRel(-20, 0); // still from (20, 15)
    EXPECT_EQ(GetPixel(0, 15), 15);
    EXPECT_EQ(GetPixel(21, 15), 0);
}

TEST_F(SurfaceTest, ThickLinesAreThreePixelsAcross)
{
    SetLineStyle(solidLine, 0, thickWidth);
    Line(10, 50, 30, 50);
    for (int x = 10; x <= 30; ++x)
        for (int y = 48; y <= 52; ++y)
            EXPECT_EQ(GetPixel(x, y), (y >= 49 && y <= 51) ? 15 : 0) << x << "," << y;
    // 63 pixels in all, so the thickness adds nothing beyond the two ends.
    EXPECT_EQ(countColour(15), 21 * 3);

    surfaceReset();
    Line(100, 10, 100, 20);
    for (int y = 10; y <= 20; ++y)
        for (int x = 98; x <= 102; ++x)
            EXPECT_EQ(GetPixel(x, y), (x >= 99 && x <= 101) ? 15 : 0);
}

TEST_F(SurfaceTest, DottedFrameIsWipedByRedrawingIt)
{
    SetFillStyle(solidFill, 7);
    Bar(380, 10, 630, 110);
    const std::vector<uint8_t> background(&surface.pixels[0][0],
                                          &surface.pixels[0][0] + screenWidth * screenHeight);

    SetLineStyle(dottedLine, 0, thickWidth);
    SetColor(3);
    Rectangle(389, 16, 618, 90);
    int dotted = countColour(3);
    EXPECT_GT(dotted, 0);
    SetLineStyle(solidLine, 0, thickWidth);
    Rectangle(389, 16, 618, 90);
    // The solid frame covers the dots, so the count is now that of the full frame, and the dotted
    // one must have had less than three quarters of it.
    EXPECT_LT(dotted, countColour(3) * 3 / 4); // there are gaps

    surfaceReset();
    Bar(380, 10, 630, 110);
    SetLineStyle(dottedLine, 0, thickWidth);
    Rectangle(389, 16, 618, 90);
    // The same dotted style in the bar's colour must hit exactly the pixels of the first pass;
    // dots that started elsewhere would leave some of colour 3 behind.
    SetColor(7);
    Rectangle(389, 16, 618, 90);
    EXPECT_TRUE(std::equal(background.begin(), background.end(), &surface.pixels[0][0]));
}

TEST_F(SurfaceTest, BarIncludesBothCornersInAnyOrderAndClips)
{
    Bar(20, 30, 10, 25);
    // Columns 10 to 20 by rows 25 to 30, corners included.
    EXPECT_EQ(countColour(15), 11 * 6);
    EXPECT_EQ(GetPixel(10, 25), 15);
    EXPECT_EQ(GetPixel(20, 30), 15);
    EXPECT_EQ(GetPixel(21, 30), 0);

    Bar(-100, -100, 1000, 1000);
    EXPECT_EQ(countColour(15), screenWidth * screenHeight);
    // The empty fill paints colour 0 and ignores the 15 given with it.
    SetFillStyle(emptyFill, 15);
    Bar(0, 0, 639, 479);
    EXPECT_TRUE(allZero());
}

TEST_F(SurfaceTest, HatchingIsAlignedToTheScreen)
{
    // The line colour must not show in a filled bar: below, colours 11 and 0 together account for
    // the whole screen.
    SetColor(2);
    SetFillStyle(ltBkSlashFill, 11);
    Bar(0, 0, 639, 479);
    const std::vector<uint8_t> whole(&surface.pixels[0][0],
                                     &surface.pixels[0][0] + screenWidth * screenHeight);
    int set = countColour(11);
    EXPECT_EQ(set + countColour(0), screenWidth * screenHeight);
    EXPECT_GT(set, 0);
    EXPECT_LT(set, screenWidth * screenHeight / 2); // light
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            EXPECT_EQ(GetPixel(x, y), GetPixel(x + 8, y));
            EXPECT_EQ(GetPixel(x, y), GetPixel(x, y + 8));
            EXPECT_EQ(GetPixel(x, y), GetPixel(x + 1, y + 1)); // back-slash diagonals
        }
    // Bars side by side join into the same hatching as one bar.
    surfaceReset();
    Bar(0, 0, 300, 479);
    // The seams at column 301 and row 201 are not multiples of 8, so a pattern begun at each bar's
    // own corner would not match.
    Bar(301, 0, 639, 200);
    Bar(301, 201, 639, 479);
    EXPECT_TRUE(std::equal(whole.begin(), whole.end(), &surface.pixels[0][0]));
}

TEST_F(SurfaceTest, PixelsOffTheScreenAreIgnored)
{
    for (auto [x, y] : {std::pair{-1, 0}, {640, 0}, {0, -1}, {0, 480}, {-100000, 100000}}) {
        PutPixel(x, y, 9);
        EXPECT_EQ(GetPixel(x, y), 0);
    }
    // Catches a write that wraps, such as x = 640 landing at the start of the next row.
    EXPECT_TRUE(allZero());
    PutPixel(639, 479, 9);
    PutPixel(0, 0, 9);
    EXPECT_EQ(GetPixel(639, 479), 9);
    EXPECT_EQ(GetPixel(0, 0), 9);
}

TEST_F(SurfaceTest, EveryOperationCountsOneChange)
{
    // The counter goes up by one per call, however many pixels change. Unlike a rejected palette
    // write, a clipped pixel counts too.
    uint64_t before = surface.changes;
    Bar(0, 0, 639, 479);
    Rectangle(1, 1, 100, 100);
    Line(0, 0, 639, 479);
    PutPixel(-5, -5, 1); // clipped, still one operation
    ClearViewPort();
    EXPECT_EQ(surface.changes, before + 5);
    EXPECT_TRUE(allZero());
}

TEST_F(SurfaceTest, SavedBlocksComeBackAnywhere)
{
    drawPlaceMarks();
    const int w = 24, h = 13, sx = 100, sy = 50;
    std::vector<uint8_t> block(ImageSize(sx, sy, sx + w - 1, sy + h - 1));
    // At least one byte per pixel, 312 here; the block may be larger.
    ASSERT_GE(block.size(), static_cast<size_t>(w * h));
    GetImage(sx + w - 1, sy + h - 1, sx, sy, block.data()); // corners in either order

    struct Case {
        // (-23, 479) and (639, -12) leave a single pixel of the block on the screen, while (-24,
        // 0), (640, 0) and (0, 480) miss it by one.
        int x, y;
    } places[] = {{0, 0},   {300, 200}, {-7, -5}, {630, 470},         {-23, 479},      {639, -12},
                  {-24, 0}, {640, 0},   {0, 480}, {-100000, -100000}, {100000, 100000}};
    for (const Case &p : places) {
        SCOPED_TRACE(::testing::Message() << p.x << "," << p.y);
        surfaceReset();
        PutImage(p.x, p.y, block.data(), 0);
        for (int y = 0; y < screenHeight; ++y)
            for (int x = 0; x < screenWidth; ++x) {
                bool inside = x >= p.x && x < p.x + w && y >= p.y && y < p.y + h;
                int expected = inside ? placeMark(x - p.x + sx, y - p.y + sy) : 0;
                // Fails at the first wrong pixel, which avoids a separate assertion for each of
                // the 307200 pixels at every place.
                if (GetPixel(x, y) != expected) FAIL() << "pixel " << x << "," << y;
            }
    }
}

TEST_F(SurfaceTest, BlocksPartlyOffTheScreenSaveColourZeroThere)
{
    drawPlaceMarks();
    // A block of 20 by 10 of which the left 10 columns and the upper 5 rows lie on the screen.
    std::vector<uint8_t> block(ImageSize(630, 475, 649, 484));
    GetImage(630, 475, 649, 484, block.data());
    surfaceReset();
    PutImage(0, 0, block.data(), 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            bool saved = x + 630 < screenWidth && y + 475 < screenHeight;
            EXPECT_EQ(GetPixel(x, y), saved ? placeMark(x + 630, y + 475) : 0) << x << "," << y;
        }
    EXPECT_EQ(ImageSize(0, 0, 9, 9), ImageSize(9, 9, 0, 0));
    // One more row of ten pixels takes ten more bytes.
    EXPECT_EQ(ImageSize(0, 0, 9, 9) - ImageSize(0, 0, 9, 8), 10u);
}

TEST_F(SurfaceTest, InitGraphWithoutDisplayReportsNotDetected)
{
    headlessSetDisplayAvailable(false);
    InitGraph(KORVELIN_SOURCE_DIR "/data/");
    EXPECT_EQ(GraphResult(), grNotDetected);
    EXPECT_FALSE(graphicsStarted());
    // Switched back on so that later tests find a display; the checks above do not end the test
    // when they fail.
    headlessSetDisplayAvailable(true);
}

} // namespace
