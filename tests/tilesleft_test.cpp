// SPDX-License-Identifier: GPL-3.0-or-later
// The tiles-left window: its size by rows of ten, the bag shown in slot
// order, its title, an empty bag, and the screen put back afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/state.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "screen/boxes.h"
#include "screen/buttons.h"
#include "screen/gamescreen.h"
#include "screen/pictures.h"
#include "screen/tilesleft.h"
#include "tests/support/machine.h"

namespace
{

// Checks the window from three sides: the rectangle worked out for a tile count, the pixels on the
// drawing surface, and the log of texts written. The fixture fills a bag with known tiles on a
// started game screen. Since showing the board blocks until it is closed, what it looks like while
// open is probed from inside the keyboard-read hook, which then supplies the closing keys. Pixel
// blocks taken before and after the call show whether the screen came back.
int pixel(int x, int y)
{
    return surface.pixels[y][x];
}

// The corners are inclusive, and the buffer gets its full size before GetImage writes through the
// raw pointer.
std::vector<uint8_t> grab(const Rect &r)
{
    std::vector<uint8_t> image(ImageSize(r.x1, r.y1, r.x2, r.y2));
    GetImage(r.x1, r.y1, r.x2, r.y2, image.data());
    return image;
}

// A screen with something everywhere, so that a missed restore shows.
void paintPattern()
{
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            PutPixel(x, y, (x / 7 + y / 5) % 16);
}

class TilesLeft : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        startGameScreen(2, 1);
        // Needs the graphics started by the line before. Each picture gets a colour from 1 to 14,
        // with 15 in its top-left pixel.
        makeTestPictures();
        // Every tile drawn but for slots 3, 5 and 20..30.
        for (int i = 1; i <= 106; ++i)
            tileBag[i] = -10;
        tileBag[3] = 1;
        tileBag[5] = 2;
        for (int i = 20; i <= 30; ++i)
            tileBag[i] = int8_t(i - 5);
        // Must agree with the slots filled above: 2 single tiles and 11 in slots 20 to 30.
        // Negative values count as drawn.
        gameState.tilesInBag = 13;
    }
};

TEST(TilesLeftWindow, GrowsByRowsOfTen)
{
    struct Case {
        int tiles, y1, y2;
    };
    // Each further row adds 28 pixels, half above and half below: 11 tiles make two rows, so 151 -
    // 14 = 137 and 237 + 14 = 251.
    const Case cases[] = {{1, 151, 237}, {10, 151, 237}, {11, 137, 251}, {106, 11, 377}};
    for (const Case &c : cases) {
        const Rect w = tilesLeftWindow(c.tiles);
        EXPECT_EQ(w.x1, 40) << c.tiles;
        EXPECT_EQ(w.x2, 348) << c.tiles;
        EXPECT_EQ(w.y1, c.y1) << c.tiles;
        EXPECT_EQ(w.y2, c.y2) << c.tiles;
    }
}

TEST_F(TilesLeft, ShowsTheBagInSlotOrderAndRestoresTheScreen)
{
    paintPattern();
    const Rect w = tilesLeftWindow(13); // (40, 137) - (348, 251)
    const std::vector<uint8_t> before = grab(w);
    bool checked = false;
    int keyboardReads = 0;
    headlessOnRead = [&](ReadKind kind) {
        // The kind is tested first, so other reads don't advance the count, and the checks run
        // once, at the third keyboard read.
        if (kind != ReadKind::keyboard || ++keyboardReads != 3) return;
        // While open: slot 3's tile first, slot 5's second, 13th in row 2.
        EXPECT_EQ(pixel(w.x1 + 18, w.y1 + 44), pictureColour(tilePictureIndex[1]));
        EXPECT_EQ(pixel(w.x1 + 18 + 28, w.y1 + 44), pictureColour(tilePictureIndex[2]));
        EXPECT_EQ(pixel(w.x1 + 17 + 28 * 2, w.y1 + 44 + 23), pictureColour(tilePictureIndex[15]));
        EXPECT_EQ(pixel(w.x1 + 18 + 28 * 2, w.y1 + 44 + 28), pictureColour(tilePictureIndex[25]));
        EXPECT_EQ(pixel(w.x1 + 17 + 28 * 3, w.y1 + 44 + 28), faceColour);
        EXPECT_EQ(pixel(w.x1 + 17 + 24, w.y1 + 44), faceColour); // the gap
        EXPECT_EQ(pixel(w.x1, w.y1), inkColour);
        EXPECT_EQ(pixel(w.x1 + 3, w.y1 + 20), inkColour);
        EXPECT_TRUE(buttons[2].active);
        for (int n : {1, 3, 4, 5, 6, 7, 8, 9, 10})
            EXPECT_FALSE(buttons[n].active) << n;
        checked = true;
        headlessPushKey('q');
        headlessPushKey('t');
    };
    headlessTexts().clear();
    showTilesLeftBoard();
    // Without this, a hook that never reached its third read would let the checks inside pass
    // unnoticed.
    EXPECT_TRUE(checked);
    EXPECT_EQ(grab(w), before);
    ASSERT_FALSE(headlessTexts().empty());
    EXPECT_EQ(headlessTexts().back().text, "Tiles Left: 13");
    std::vector<std::string> shown;
    for (const HeadlessText &t : headlessTexts())
        shown.push_back(t.text);
    const std::string title = "** BOARD OF TILES LEFT **";
    EXPECT_EQ(std::count(shown.begin(), shown.end(), title), 2);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Click On"), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "TILES LEFT"), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "to Exit"), shown.end());
}

TEST_F(TilesLeft, TitleIsBoldAndCentredOnTheBoard)
{
    headlessTexts().clear();
    headlessPushKey('T');
    showTilesLeftBoard();
    // TextWidth measures in the current style, so the title's style is set first.
    SetTextStyle(2, 0, 6);
    const std::string title = "** BOARD OF TILES LEFT **";
    const int w = TextWidth(title);
    std::vector<int> xs;
    for (const HeadlessText &t : headlessTexts())
        if (t.text == title) {
            EXPECT_EQ(t.y, 137 + 15);
            xs.push_back(t.x);
        }
    // The bold look comes from two writings one pixel apart; 194 is the middle of 40 and 348.
    EXPECT_EQ(xs, (std::vector<int>{194 - w / 2, 195 - w / 2}));
}

TEST_F(TilesLeft, EmptyBagOnlySaysSo)
{
    gameState.tilesInBag = 0;
    for (int i = 1; i <= 106; ++i)
        tileBag[i] = -15;
    paintPattern();
    applyButtonMask(commandBarMask);
    std::vector<bool> active;
    for (int n = 1; n <= 16; ++n)
        active.push_back(buttons[n].active);
    const std::vector<uint8_t> board = grab(Rect{0, 0, 639, 380});
    const uint64_t start = headlessNowMs();
    headlessTexts().clear();
    showTilesLeftBoard();
    // No key is pushed here, so the message has to end by itself, after at least two seconds of
    // virtual time.
    EXPECT_GE(headlessNowMs() - start, 2000u);
    EXPECT_EQ(grab(Rect{0, 0, 639, 380}), board);
    for (int n = 1; n <= 16; ++n)
        EXPECT_EQ(buttons[n].active, active[n - 1]) << n;
    ASSERT_FALSE(headlessTexts().empty());
    EXPECT_EQ(headlessTexts().back().text, "No More Tiles !");
}

} // namespace
