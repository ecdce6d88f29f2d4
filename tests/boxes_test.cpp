// SPDX-License-Identifier: GPL-3.0-or-later
// The boxes: drawn and raised panels, the message lines and their title,
// and the yes/no question answered by keys and by clicks, and not by other
// keys or buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <initializer_list>

#include "base/settings.h"
#include "game/state.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "platform/mouse.h"
#include "screen/boxes.h"
#include "screen/buttons.h"
#include "screen/pictures.h"
#include "tests/support/machine.h"

namespace
{

// Checks boxes, raised panels, messages and the YES/NO question by reading back what they leave
// behind: pixels of the surface, the log of written texts, the log of tones and the pointer
// position. Each test starts from a fresh machine and screen with two players and sound on. Input
// is scripted: keys are queued before the blocking question is asked, and mouse states are fed by
// a hook that runs on each read, because the test cannot act while askYesNo is waiting.
int pixel(int x, int y)
{
    return surface.pixels[y][x];
}

// Each pixel holds its colour.
struct Pixel {
    int x, y, colour;
};
void expectPixels(std::initializer_list<Pixel> pixels)
{
    for (const Pixel &p : pixels)
        EXPECT_EQ(pixel(p.x, p.y), p.colour) << "at " << p.x << ", " << p.y;
}

class Boxes : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        startMachine();
        setUpScreen();
        gameState = GameState{};
        gameState.playerCount = 2;
        gameState.currentPlayer = 1;
        soundOn = true;
    }
    // The texts written since the call that cleared the log, without the
    // message box's title.
    std::vector<HeadlessText> bodyTexts()
    {
        std::vector<HeadlessText> body;
        for (const HeadlessText &t : headlessTexts())
            if (t.text != "** MESSAGE BOX **") body.push_back(t);
        return body;
    }
    // Every read of the buttons from now on puts the pointer 5 pixels into
    // r (a button's, which outlives the question) and the buttons at
    // pressed(n), n counting those reads from 1 in reads.
    int reads = 0;
    void pointerOn(const Rect &r, std::function<int(int)> pressed)
    {
        headlessOnRead = [this, &r, pressed](ReadKind kind) {
            if (kind != ReadKind::mouseButtons) return;
            ++reads;
            headlessSetPointer(r.x1 + 5, r.y1 + 5);
            headlessSetButtons(pressed(reads));
        };
    }
    void TearDown() override { headlessOnRead = nullptr; }
    int clicks()
    {
        const auto &tones = headlessTones();
        return int(std::count_if(tones.begin(), tones.end(),
                                 [](const HeadlessTone &t) { return t.hz == 2000; }));
    }
};

TEST_F(Boxes, DrawBoxFillsOutlinesAndKeepsTheDrawingColour)
{
    SetColor(7);
    drawBox(10, 20, 30, 25, 3, 8, solidFill);
    expectPixels({{10, 20, 3},
                  {30, 25, 3},
                  {30, 20, 3},
                  {10, 25, 3},
                  {11, 21, 8},
                  {29, 24, 8},
                  {31, 20, 0},
                  {10, 26, 0}});
    EXPECT_EQ(GetColor(), 7);
}

TEST_F(Boxes, RaisedPanelShowsItsSlabTopAndRight)
{
    const Rect r{100, 100, 150, 140};
    const int visibility = mouseVisibility();
    drawRaisedPanel(r, 4);
    EXPECT_EQ(mouseVisibility(), visibility);
    // The face, outlined in ink.
    expectPixels({{100, 100, inkColour}, {150, 140, inkColour}, {125, 120, faceColour}});
    // The slab: four side-coloured rows above and columns to the right.
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(pixel(120, 100 - k), sideColour) << k;
        EXPECT_EQ(pixel(150 + k, 120), sideColour) << k;
    }
    EXPECT_EQ(pixel(154, 96), sideColour);
    // Up and to the right only: the lower left stays as it was.
    expectPixels(
        {{103, 96, 0}, {99, 120, 0}, {151, 140, 0}, {125, 141, 0}, {155, 120, 0}, {120, 95, 0}});
}

TEST_F(Boxes, RaisedPanelOfDepthZeroHasNoSlab)
{
    drawRaisedPanel(Rect{100, 100, 150, 140}, 0);
    expectPixels({{100, 100, inkColour},
                  {150, 140, inkColour},
                  {125, 120, faceColour},
                  {151, 99, 0},
                  {125, 99, 0},
                  {151, 120, 0}});
}

TEST_F(Boxes, MessageLinesStandWhereTheirCountPutsThem)
{
    // With one line the offset is 0; three lines stand 15 pixels apart around that place; two
    // lines share the same pitch as -7 and 8, since half of 15 is not whole.
    const Rect &m = messageBoxRect;
    SetTextStyle(2, 0, 5);
    struct Case {
        std::string l1, l2, l3;
        std::vector<int> offsets; // from ty, one per written line
    };
    const Case cases[] = {
        {"Tiles Left: 37", "", "", {0}},
        {"Want A New Tile ?", "Second", "", {-7, 8}},
        {"COMPUTER SOLO", "Click to Terminate", "Tiles Left: 5", {-15, 0, 15}},
    };
    for (const Case &c : cases) {
        headlessTexts().clear();
        showMessage(c.l1, c.l2, c.l3);
        // Text is measured with the current style, so the style is set again after showMessage in
        // case the drawing left another one.
        SetTextStyle(2, 0, 5);
        const int ty = (m.y1 + m.y2 - TextHeight(c.l1)) / 2 + 6;
        const std::string lines[] = {c.l1, c.l2, c.l3};
        std::vector<HeadlessText> body = bodyTexts();
        // This has to stop the test on a mismatch, because the loop below indexes both lists by
        // the same position.
        ASSERT_EQ(body.size(), c.offsets.size()) << c.l1;
        for (size_t i = 0; i < body.size(); ++i) {
            EXPECT_EQ(body[i].text, lines[i]);
            EXPECT_EQ(body[i].y, ty + c.offsets[i]) << lines[i];
            EXPECT_EQ(body[i].x, (m.x1 + m.x2 - TextWidth(lines[i])) / 2 + 2) << lines[i];
            EXPECT_EQ(body[i].colour, inkColour);
        }
    }
}

TEST_F(Boxes, MessageTitleIsCentredWithoutTheShift)
{
    headlessTexts().clear();
    showMessage("x", "", "");
    SetTextStyle(2, 0, 5);
    const std::string title = "** MESSAGE BOX **";
    const HeadlessText &t = headlessTexts().front();
    EXPECT_EQ(t.text, title);
    // Plain centring between the box edges; the message lines above stand 2 pixels further right.
    EXPECT_EQ(t.x, (193 + 376 - TextWidth(title)) / 2);
    EXPECT_EQ(t.y, 386);
    EXPECT_EQ(pixel(193, 402), inkColour);
    EXPECT_EQ(pixel(376, 402), inkColour);
}

TEST_F(Boxes, MessagesWithAGapOnlyClearTheBody)
{
    const Rect &m = messageBoxRect;
    // Gives the following calls text to wipe, so that finding a plain body means it was cleared.
    showMessage("Something long to wipe", "and more", "and more");
    for (auto lines :
         {std::array<std::string, 3>{"", "x", ""}, std::array<std::string, 3>{"a", "", "c"},
          std::array<std::string, 3>{"", "", "c"}}) {
        headlessTexts().clear();
        showMessage(lines[0], lines[1], lines[2]);
        EXPECT_TRUE(bodyTexts().empty()) << lines[0] << "|" << lines[1] << "|" << lines[2];
        // The margins keep the scan off the outline, the title and the line at y 402: it starts at
        // 386 + 18 = 404. ASSERT stops at the first wrong pixel instead of reporting thousands.
        for (int y = m.y1 + 18; y <= m.y2 - 2; ++y)
            for (int x = m.x1 + 2; x <= m.x2 - 2; ++x)
                ASSERT_EQ(pixel(x, y), faceColour) << x << "," << y;
    }
}

TEST_F(Boxes, AskYesNoAnsweredByKeys)
{
    // The key is queued before the question is asked, so askYesNo must not empty the keyboard
    // queue when it starts.
    headlessPushKey('Y');
    EXPECT_EQ(askYesNo("Want A New Game ?"), "YES");
    EXPECT_EQ(clicks(), 7); // six for the question, one for the button
    // The pointer waits in the gap between the buttons: (263 + 306) / 2 is 284 in whole numbers,
    // so it rests on neither answer.
    EXPECT_EQ(mouseX(), 284);
    EXPECT_EQ(mouseY(), 450);
    EXPECT_TRUE(buttons[7].active);
    EXPECT_TRUE(buttons[8].active);
    for (int i = 1; i <= 6; ++i)
        EXPECT_FALSE(buttons[i].active) << i;

    headlessPushKey('n');
    EXPECT_EQ(askYesNo("Same Players ?"), "NO");
}

TEST_F(Boxes, AskYesNoPutsTheQuestionOnTheTopLine)
{
    headlessTexts().clear();
    headlessPushKey('Y');
    askYesNo("Quit ?");
    std::vector<HeadlessText> body = bodyTexts();
    ASSERT_GE(body.size(), 3u);
    SetTextStyle(2, 0, 5);
    // The question sits where the first of three lines would, 15 above the middle, which leaves
    // the lower part of the box to the buttons.
    const int ty = (386 + 456 - TextHeight("Quit ?")) / 2 + 6;
    EXPECT_EQ(body[0].text, "Quit ?");
    EXPECT_EQ(body[0].y, ty - 15);
}

TEST_F(Boxes, AskYesNoAnsweredByALeftClickOnNo)
{
    // The question put the pointer between the buttons; the user moves it.
    // Down for the first pass's two tests, up while the press holds.
    pointerOn(buttons[8].rect, [](int n) { return n <= 2 ? 1 : 0; });
    EXPECT_EQ(askYesNo("Quit ?"), "NO");
}

TEST_F(Boxes, OtherButtonsAndKeysDoNotAnswer)
{
    // The right button, then both, on YES; N at last.
    pointerOn(buttons[7].rect, [](int n) {
        if (n == 60) headlessPushKey('N');
        return n < 20 ? 2 : (n < 40 ? 3 : 0);
    });
    headlessPushKey('Q');
    headlessPushKey(0);
    headlessPushKey(72);
    EXPECT_EQ(askYesNo("Quit ?"), "NO");
    EXPECT_GE(reads, 60);
}

} // namespace
