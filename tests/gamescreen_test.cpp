// SPDX-License-Identifier: GPL-3.0-or-later
// The game screen's parts: board squares and their tiles, the current
// player's rack, the panels with names, scores and the pass, and the
// tiles-left status.
#include <gtest/gtest.h>

#include <vector>

#include "game/state.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "screen/boxes.h"
#include "screen/buttons.h"
#include "screen/gamescreen.h"
#include "screen/pictures.h"
#include "tests/support/machine.h"

namespace
{

// Draws the game screen through the game's own screen functions and checks the result in the
// surface's pixels, the log of drawn texts and the shared players, board, buttons and gameState.
// Each fixture test starts from startGameScreen(3, 2) with test pictures in place, so a tile can
// be told by pictureColour alone, and player 2 is the current one unless a test changes it.
// pixel() reads one point, with the row as the first index, and grab() copies a rectangle for a
// byte comparison.
int pixel(int x, int y)
{
    return surface.pixels[y][x];
}

// The buffer is sized by ImageSize for the same corners that GetImage gets; the two calls must
// agree or the copy would overrun it.
std::vector<uint8_t> grab(int x1, int y1, int x2, int y2)
{
    std::vector<uint8_t> image(ImageSize(x1, y1, x2, y2));
    GetImage(x1, y1, x2, y2, image.data());
    return image;
}

class GameScreen : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        startGameScreen(3, 2);
        makeTestPictures();
        for (int p = 1; p <= 4; ++p) {
            players[p].score = 0;
            players[p].name = "PLAYER" + std::to_string(p);
        }
    }
};

TEST(ScoreText, SignAndFourDigits)
{
    // The sign's place holds a blank or a minus, then at least four digits. 10000 has no room for
    // the blank and still takes five characters, while -12345 takes six. The lowest score is
    // expected as -32767: 32768 does not fit an int16_t.
    const std::pair<int, const char *> cases[] = {
        {0, " 0000"},       {7, " 0007"},       {-25, "-0025"},   {-1234, "-1234"},
        {9999, " 9999"},    {-9999, "-9999"},   {10000, "10000"}, {32767, "32767"},
        {-12345, "-12345"}, {-32768, "-32767"},
    };
    for (auto [score, text] : cases)
        EXPECT_EQ(scoreText(int16_t(score)), text) << score;
}

TEST_F(GameScreen, BoardTileShowsItsPictureOnItsSquare)
{
    placeBoardTile(3, 5, 24);
    const Rect &r = squareRect[3][5];
    EXPECT_EQ(board[3][5].value, 24);
    // Tile 24 uses picture 23. The corner pixel is 15, the picture's colour runs from the next
    // pixel to x2, y2 inclusive, and one pixel further must still be 0.
    EXPECT_EQ(pixel(r.x1, r.y1), 15);
    EXPECT_EQ(pixel(r.x1 + 1, r.y1), pictureColour(23));
    EXPECT_EQ(pixel(r.x2, r.y2), pictureColour(23));
    EXPECT_EQ(pixel(r.x2 + 1, r.y2), 0);
    EXPECT_EQ(pixel(r.x1, r.y2 + 1), 0);
}

TEST_F(GameScreen, EmptiedSquareShowsItsKind)
{
    // The kind is set first because placing -1 redraws the square from it. Tile 9 in between gives
    // the emptying something to cover.
    board[4][4].kind = Double;
    placeBoardTile(4, 4, 9);
    placeBoardTile(4, 4, -1);
    EXPECT_EQ(board[4][4].value, -1);
    EXPECT_EQ(pixel(squareRect[4][4].x1 + 5, squareRect[4][4].y1 + 5), pictureColour(52));
}

TEST_F(GameScreen, RackTileAndClearedSlotOfTheCurrentPlayer)
{
    players[2].rack[3] = -1;
    placeRackTile(3, 90);
    const Rect &s = slotRect[2][3];
    EXPECT_EQ(players[2].rack[3], 90);
    EXPECT_EQ(pixel(s.x1 + 2, s.y1 + 2), pictureColour(46));
    EXPECT_EQ(pixel(s.x1, s.y1), 15);
    // Clearing touches the screen only: the whole slot becomes faceColour while the rack entry
    // keeps 90, so code that removes a tile must change the entry itself.
    clearRackSlot(3);
    EXPECT_EQ(players[2].rack[3], 90);
    for (int y = s.y1; y <= s.y2; ++y)
        for (int x = s.x1; x <= s.x2; ++x)
            ASSERT_EQ(pixel(x, y), faceColour);
}

TEST_F(GameScreen, PanelShowsNameScoreAndAnInactivePass)
{
    players[2].score = 7;
    headlessTexts().clear();
    drawPlayerPanel();
    const int px = 386, py = 107;
    EXPECT_EQ(pixel(px, py), inkColour);
    std::vector<std::pair<int, std::string>> at;
    // Each text is logged twice, one pixel apart in x, so the name and the score give four entries
    // on these two heights.
    for (const HeadlessText &t : headlessTexts())
        if (t.y == py + 20 || t.y == py + 6) at.push_back({t.x, t.text});
    const std::vector<std::pair<int, std::string>> expected = {
        {px + 10, "PLAYER2"}, {px + 11, "PLAYER2"}, {px + 113, " 0007"}, {px + 114, " 0007"}};
    EXPECT_EQ(at, expected);
    EXPECT_FALSE(buttons[10].active);
    EXPECT_EQ(pixel(buttons[10].rect.x1, buttons[10].rect.y1), disabledColour);
}

TEST_F(GameScreen, ScoreClearLeavesNoStaleDigits)
{
    drawPlayerPanel();
    changeScore(9999);
    const auto fresh = grab(386, 107, 560, 150);
    // 9999 + 2346 gives the five digits of 12345, and taking 2346 off again must restore the first
    // image byte for byte, with nothing left of the wider number.
    changeScore(2346);
    EXPECT_EQ(players[2].score, 12345);
    changeScore(-2346);
    EXPECT_EQ(players[2].score, 9999);
    EXPECT_EQ(grab(386, 107, 560, 150), fresh);
}

TEST_F(GameScreen, ScoreHoldsAtTheEndsOfItsRange)
{
    drawPlayerPanel();
    players[2].score = 32000;
    // 33000 would wrap to -32536 in an int16_t; the score stops at 32767 instead.
    changeScore(1000);
    EXPECT_EQ(players[2].score, 32767);
}

TEST_F(GameScreen, MarkerOffWipesItsFrameAndKeepsTheCurrentPass)
{
    for (int p = 1; p <= 3; ++p) {
        gameState.currentPlayer = uint8_t(p);
        drawPlayerPanel();
    }
    gameState.currentPlayer = 2;
    const Rect panel = panelRect[2];
    const Rect pass = buttons[10].rect;
    // The pass button, with four pixels above and to its right, is left out of the comparison
    // because it changes from inactive to active.
    auto outsidePass = [&](int x, int y) {
        return x < pass.x1 || x > pass.x2 + 4 || y < pass.y1 - 4 || y > pass.y2;
    };
    std::vector<int> before;
    for (int y = panel.y1; y <= panel.y2; ++y)
        for (int x = panel.x1; x <= panel.x2; ++x)
            before.push_back(pixel(x, y));

    markCurrentPlayer("ON");
    int inked = 0;
    for (int x = panel.x1 + 3; x <= panel.x2 - 3; ++x)
        inked += pixel(x, panel.y1 + 3) == inkColour;
    EXPECT_GT(inked, 20);
    // A solid line over this range would ink x2 - x1 - 5 pixels and fail here.
    EXPECT_LT(inked, panel.x2 - panel.x1 - 6); // dotted, not solid
    int right = 0;
    for (int y = panel.y1 + 3; y <= panel.y2 - 3; ++y)
        right += pixel(panel.x2 - 3, y) == inkColour;
    EXPECT_GT(right, 10);

    markCurrentPlayer("OFF");
    size_t i = 0;
    // i moves on for skipped pixels too, or it would lose step with the saved ones.
    for (int y = panel.y1; y <= panel.y2; ++y)
        for (int x = panel.x1; x <= panel.x2; ++x, ++i)
            if (outsidePass(x, y)) {
                ASSERT_EQ(pixel(x, y), before[i]) << x << "," << y;
            }
    EXPECT_TRUE(buttons[10].active);
    EXPECT_FALSE(buttons[9].active);
    EXPECT_FALSE(buttons[11].active);
    EXPECT_EQ(pixel(pass.x1, pass.y1), inkColour);
}

TEST_F(GameScreen, TilesLeftStatus)
{
    struct Case {
        bool solo;
        int tiles;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {false, 0, {"Tiles Left: 0"}},
        {false, 106, {"Tiles Left: 106"}},
        {true, 37, {"COMPUTER SOLO", "Click to Terminate", "Tiles Left: 37"}},
    };
    for (const Case &c : cases) {
        gameState.computerSolo = c.solo;
        gameState.tilesInBag = uint8_t(c.tiles);
        headlessTexts().clear();
        showTilesLeft();
        std::vector<std::string> body;
        // The box's title is logged like any other text, so it is dropped before comparing.
        for (const HeadlessText &t : headlessTexts())
            if (t.text != "** MESSAGE BOX **") body.push_back(t.text);
        EXPECT_EQ(body, c.lines);
    }
}

} // namespace
