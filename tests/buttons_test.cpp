// SPDX-License-Identifier: GPL-3.0-or-later
// The sixteen buttons: where the screen set-up puts them, their hot keys
// and captions, their masks and states, and how a click or a key presses
// one (inside the half-open face, never an inactive one, the face sliding
// into its slab).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/state.h"
#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "screen/boxes.h"
#include "screen/buttons.h"
#include "screen/pictures.h"
#include "tests/support/machine.h"

namespace
{

// Checks the buttons through the real screen code, with the headless backend standing in for mouse
// and keyboard. Tests arrange the button table by hand or through applyButtonMask, push keys or
// place a click, ask buttonActivated, and read the result back from the surface, the text log or
// the table itself. A scripted click works through headlessOnRead, which changes the buttons while
// the program polls them; the press animation runs inside buttonActivated, so nothing after the
// call could release them. The button table is global and outlives a test, so tests set the fields
// they depend on.
int pixel(int x, int y)
{
    return surface.pixels[y][x];
}

bool sameRect(const Rect &a, const Rect &b)
{
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

class Buttons : public ::testing::Test
{
  protected:
    void SetUp() override { startGameScreen(2, 1); }
    // A left click at (x, y) that is released once the press animation polls.
    void clickAt(int x, int y, int mask = 1)
    {
        headlessSetPointer(x, y);
        headlessSetButtons(mask);
        reads = 0;
        // The first read of the buttons finds mask down, and each later one finds 0, so a press
        // that waits for the release comes to an end inside buttonActivated.
        headlessOnRead = [this, mask](ReadKind kind) {
            if (kind != ReadKind::mouseButtons) return;
            headlessSetButtons(++reads <= 1 ? mask : 0);
        };
    }
    // Counts the button reads since clickAt, which sets it back to 0.
    // PressSlidesTheFaceIntoItsSlab installs its own hook but goes on using this counter.
    int reads = 0;
};

TEST_F(Buttons, SetUpScreenPlacesEveryRectangle)
{
    struct Case {
        const char *what;
        Rect actual, expected;
    };
    // The sampled entries pin the spacing as well as the corners. Cells are 25 apart and indexed
    // column first: column 14 starts at 20 + 13 * 25 = 345. Slots are indexed player first, 32
    // apart across and 94 down: slot 2,5 starts at x = 396 + 4 * 32 = 524 and y = 59 + 94 = 153.
    const Case cases[] = {
        {"button 1", buttons[1].rect, {13, 386, 64, 416}},
        {"button 3", buttons[3].rect, {133, 386, 184, 416}},
        {"button 4", buttons[4].rect, {13, 426, 64, 456}},
        {"button 6", buttons[6].rect, {133, 426, 184, 456}},
        {"YES", buttons[7].rect, {223, 430, 263, 450}},
        {"NO", buttons[8].rect, {306, 430, 346, 450}},
        {"PASS 1", buttons[9].rect, {573, 25, 609, 53}},
        {"PASS 4", buttons[12].rect, {573, 307, 609, 335}},
        {"COLORS", buttons[13].rect, {392, 425, 440, 450}},
        {"SOUND", buttons[15].rect, {506, 425, 554, 450}},
        {"EXIT", buttons[16].rect, {563, 425, 611, 450}},
        {"cell 1,1", squareRect[1][1], {20, 20, 43, 43}},
        {"cell 14,1", squareRect[14][1], {345, 20, 368, 43}},
        {"cell 3,7", squareRect[3][7], {70, 170, 93, 193}},
        {"cell 14,14", squareRect[14][14], {345, 345, 368, 368}},
        {"slot 1,1", slotRect[1][1], {396, 59, 419, 82}},
        {"slot 2,5", slotRect[2][5], {524, 153, 547, 176}},
        {"slot 4,7", slotRect[4][7], {588, 341, 611, 364}},
        {"panel 1", panelRect[1], {386, 13, 621, 93}},
        {"panel 3", panelRect[3], {386, 201, 621, 281}},
        {"panel 4", panelRect[4], {386, 295, 621, 375}},
        {"message box", messageBoxRect, {193, 386, 376, 456}},
        {"options box", optionsBoxRect, {386, 386, 621, 456}},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(sameRect(c.actual, c.expected))
            << c.what << ": " << c.actual.x1 << "," << c.actual.y1 << " - " << c.actual.x2 << ","
            << c.actual.y2;
}

TEST_F(Buttons, SetUpScreenFillsThePictureIndexAndTheButtonTable)
{
    // Pictures are numbered from 1 over the values that tiles carry, with gaps closed up: 21 has
    // picture 22, and 24 comes next with 23 because no tile is a 22 or 23. The values here that no
    // tile carries share picture 47.
    const std::pair<int, int> index[] = {{0, 1},   {7, 8},   {21, 22}, {22, 47}, {23, 47},
                                         {24, 23}, {25, 24}, {26, 47}, {49, 35}, {89, 47},
                                         {90, 46}, {91, 47}, {97, 47}};
    for (auto [value, picture] : index)
        EXPECT_EQ(tilePictureIndex[value], picture) << value;
    for (int n = 1; n <= 16; ++n) {
        EXPECT_TRUE(buttons[n].active) << n;
        EXPECT_EQ(buttons[n].face, faceColour);
        EXPECT_EQ(buttons[n].ink, inkColour);
        EXPECT_EQ(buttons[n].side, sideColour);
        EXPECT_EQ(buttons[n].inkInactive, disabledColour);
    }
    EXPECT_EQ(buttons[1].caption2, "OF _FAME");
    EXPECT_EQ(buttons[16].caption2, "OPTIONS");
    EXPECT_EQ(mouseVisibility(), -1);
}

TEST_F(Buttons, HotKeysComeFromTheCaptions)
{
    // One letter per button, so button n is keys[n - 1]; the four Ps are the PASS buttons 9 to 12.
    // The hot key is empty until drawButton takes it from the caption.
    const char *keys = "FTXQHOYNPPPPCSUE";
    for (int n = 1; n <= 16; ++n) {
        EXPECT_EQ(buttons[n].hotKey, "") << n;
        drawButton(n);
        EXPECT_EQ(buttons[n].hotKey, std::string(1, keys[n - 1])) << n;
    }
}

// The keys offered to a device without a keyboard: only buttons that answer
// and whose hot letter is known, each with its caption as one line.
TEST_F(Buttons, OfferedKeysAreTheAnsweringButtonsWithTheirCaptions)
{
    // Letters left by earlier drawing would let undrawn buttons be offered. After this only
    // buttons 1 to 6 and the first PASS get one back.
    for (Button &b : buttons)
        b.hotKey.clear();
    for (int n = 1; n <= 6; ++n)
        drawButton(n);
    drawButton(passButton(1));
    buttons[exchangeButton].active = false;
    // Eight buttons are asked for and six are offered: EXCHANGE TILES is inactive, and COLORS has
    // not been drawn, so its hot letter is empty.
    offerButtonKeys({hallOfFameButton, tilesLeftButton, exchangeButton, quitButton, hintButton,
                     optionsButton, passButton(1), coloursButton});
    const std::vector<std::string> turn = {"HALL OF FAME", "TILES LEFT", "QUIT",
                                           "HINT",         "OPTIONS",    "PASS"};
    EXPECT_EQ(offeredCaptions, turn);
    buttons[exchangeButton].active = true;
    offerButtonKeys({exchangeButton});
    EXPECT_EQ(offeredCaptions, std::vector<std::string>{"EXCHANGE TILES"});
    // An empty list withdraws the previous offer instead of leaving it standing.
    offerButtonKeys({});
    EXPECT_TRUE(offeredCaptions.empty());
    // The hot letters are read again from the captions by the next test.
    for (Button &b : buttons)
        b.hotKey.clear();
}

TEST_F(Buttons, CaptionLettersStandAtTheirPitchWithTheHotLetterUnderlined)
{
    struct Case {
        int button;
        bool secondLine;
        std::string letters;
        int hot; // position of the '_' in the caption, from 1
    };
    const Case cases[] = {{15, false, "SOUND", 3}, {1, true, "OF FAME", 4}, {2, false, "TILES", 1}};
    for (const Case &c : cases) {
        headlessTexts().clear();
        drawButton(c.button);
        const Button &b = buttons[c.button];
        // TextHeight and TextWidth measure in the current style, so it has to be set before the
        // positions are worked out.
        SetTextStyle(2, 0, 4);
        const std::string &caption = c.secondLine ? b.caption2 : b.caption1;
        // The height of the first caption line places both lines. A lone line stands at ty; a pair
        // stands at ty - 6 and ty + 7, 13 pixels apart.
        const int ty = (b.rect.y1 + b.rect.y2 - TextHeight(b.caption1)) / 2 - 2;
        const int y = c.secondLine ? ty + 7 : (b.caption2.empty() ? ty : ty - 6);
        // The width includes the '_' of the caption, although that character is not written.
        const int x0 = (b.rect.x1 + b.rect.x2 - TextWidth(caption)) / 2 + 1;
        std::string line;
        for (const HeadlessText &t : headlessTexts()) {
            // The log holds the letters of both caption lines, one entry each; the height tells
            // them apart. The length of line is then the index of the next letter expected.
            if (t.y != y) continue;
            ASSERT_EQ(t.text.size(), 1u);
            EXPECT_EQ(t.x, x0 + 3 + 6 * int(line.size())) << t.text;
            EXPECT_EQ(t.size, 4);
            line += t.text;
        }
        EXPECT_EQ(line, c.letters);
        // The '_' stands just before its letter, so its position from 1 is also the letter's
        // position once the '_' is gone. For SOUND hot is 3: the U is written at x0 + 3 + 6 * 2 =
        // x0 + 15, and the underline starts at x0 - 3 + 6 * 3 = x0 + 15.
        const int ux = x0 - 3 + 6 * c.hot;
        for (int x = ux; x <= ux + 4; ++x)
            EXPECT_EQ(pixel(x, y + 12), inkColour) << x;
        // The pixels on either side show that the underline is exactly five wide.
        EXPECT_NE(pixel(ux - 1, y + 12), inkColour);
        EXPECT_NE(pixel(ux + 5, y + 12), inkColour);
    }
}

TEST_F(Buttons, DrawnButtonShowsItsStateInTheOutline)
{
    drawButton(4);
    EXPECT_EQ(pixel(13, 426), inkColour);
    EXPECT_EQ(pixel(68, 422), sideColour); // the slab's top right corner
    // Changing the flag does not touch the picture; only the next drawButton shows the new
    // outline.
    buttons[4].active = false;
    drawButton(4);
    EXPECT_EQ(pixel(13, 426), disabledColour);
    EXPECT_EQ(pixel(64, 456), disabledColour);
}

TEST_F(Buttons, MaskRedrawsOnlyWhatItsDigitsAndThePlayersAllow)
{
    applyButtonMask(tilesLeftMask);
    for (int n = 1; n <= 12; ++n) {
        const Rect &r = buttons[n].rect;
        // With two players the PASS buttons 11 and 12 stay undrawn, and so do YES and NO. The
        // surface is still 0 at these corners before the mask, so a corner that is not 0 means
        // drawn.
        const bool drawn = (n <= 6) || n == 9 || n == 10;
        EXPECT_EQ(pixel(r.x1, r.y1) != 0, drawn) << n;
        // The flag is checked for undrawn buttons too: they end up inactive although their place
        // on the screen stays blank.
        EXPECT_EQ(buttons[n].active, n == 2) << n;
    }
    EXPECT_EQ(pixel(buttons[2].rect.x1, buttons[2].rect.y1), inkColour);
    EXPECT_EQ(pixel(buttons[1].rect.x1, buttons[1].rect.y1), disabledColour);
    // COLORS keeps the active flag that the screen set-up gave it.
    EXPECT_TRUE(buttons[13].active);
}

TEST_F(Buttons, MaskDigitsAboveTwoChangeNothing)
{
    // The two flags start out opposite, so a digit that forced either value would show on one of
    // them. Buttons 5 and 6 get the digits 9 and 3, while button 1 gets a 0 and is made inactive.
    buttons[5].active = true;
    buttons[6].active = false;
    applyButtonMask("0000935");
    EXPECT_TRUE(buttons[5].active);
    EXPECT_FALSE(buttons[6].active);
    EXPECT_FALSE(buttons[1].active);
    EXPECT_EQ(pixel(buttons[5].rect.x1, buttons[5].rect.y1), 0);
}

TEST_F(Buttons, DeafButtonsKeepTheirPicture)
{
    applyButtonMask(commandBarMask);
    buttons[9].active = true;
    drawButton(9);
    // The rectangle is the face, 573,25 to 609,53, with the 4 pixels of slab above and to the
    // right.
    std::vector<uint8_t> before(ImageSize(573, 21, 613, 53));
    GetImage(573, 21, 613, 53, before.data());
    applyButtonMask(computerTurnMask);
    std::vector<uint8_t> after(before.size());
    GetImage(573, 21, 613, 53, after.data());
    EXPECT_EQ(before, after);
    EXPECT_FALSE(buttons[9].active);
    // P is the hot letter of this button, so only the cleared flag can refuse it.
    headlessPushKey('P');
    readKeyText(false);
    EXPECT_FALSE(buttonActivated(9, keyText));
}

TEST_F(Buttons, ClicksActivateInsideTheHalfOpenFace)
{
    applyButtonMask(commandBarMask);
    const Rect r = buttons[3].rect;
    struct Case {
        int x, y, mask;
        bool activates;
    };
    // Button 3 covers 133,386 to 184,416: a click at 183,415 still counts, while x = 184 or y =
    // 416 is already outside. Masks 2 and 3 show that the left button must be down alone.
    const Case cases[] = {
        {r.x1, r.y1, 1, true},      {r.x2 - 1, r.y2 - 1, 1, true},  {r.x2, r.y1, 1, false},
        {r.x1, r.y2, 1, false},     {r.x1 + 5, r.y1 + 5, 2, false}, {r.x1 + 5, r.y1 + 5, 3, false},
        {r.x1 - 1, r.y1, 1, false},
    };
    for (const Case &c : cases) {
        clickAt(c.x, c.y, c.mask);
        // The empty key text leaves the mouse as the only way to activate the button.
        EXPECT_EQ(buttonActivated(3, ""), c.activates) << c.x << "," << c.y << " mask " << c.mask;
    }
}

TEST_F(Buttons, InactiveButtonsAnswerNothing)
{
    applyButtonMask("122222001111");
    clickAt(buttons[1].rect.x1 + 3, buttons[1].rect.y1 + 3);
    // Both ways in are offered at once, a left click inside the face and the button's own letter,
    // and neither gets through.
    EXPECT_FALSE(buttonActivated(1, "F"));
}

TEST_F(Buttons, LowerCaseHotKeyActivates)
{
    applyButtonMask(commandBarMask);
    headlessPushKey('x');
    readKeyText(false);
    EXPECT_EQ(keyText, "X");
    // A refusal leaves keyText alone, so several buttons can be tested against one key. The next
    // readKeyText finds nothing typed and empties it.
    EXPECT_FALSE(buttonActivated(2, keyText));
    EXPECT_TRUE(buttonActivated(3, keyText));
    readKeyText(false);
    EXPECT_EQ(keyText, "");
}

TEST_F(Buttons, ExtendedKeyZeroIsReadAsACode)
{
    headlessPushKey(0);
    headlessPushKey(72);
    readKeyText(false);
    // The text is one character long and that character is 0, which differs from the empty text of
    // no key. It is built by count because a literal would end at the zero.
    EXPECT_EQ(keyText, std::string(1, '\0'));
    readKeyText(false);
    EXPECT_EQ(keyText, "H");
}

TEST_F(Buttons, KeysTypedDuringAPressAreDropped)
{
    applyButtonMask(commandBarMask);
    const Rect r = buttons[5].rect;
    headlessSetPointer(r.x1 + 4, r.y1 + 4);
    headlessSetButtons(1);
    int held = 0;
    headlessOnRead = [&](ReadKind kind) {
        if (kind != ReadKind::mouseButtons) return;
        // The keys arrive at the third read, in the middle of the press, and the button comes up
        // at the fifth. Q and O are hot letters of other buttons, so keys left waiting would go on
        // to press those.
        if (++held == 3) {
            headlessPushKey('Q');
            headlessPushKey('O');
        }
        if (held >= 5) headlessSetButtons(0);
    };
    EXPECT_TRUE(buttonActivated(5, ""));
    EXPECT_GE(held, 5);
    // The hook refers to the local held, so it is removed before that variable goes away.
    headlessOnRead = nullptr;
    EXPECT_FALSE(keyWaiting());
}

TEST_F(Buttons, PressLeavesTheButtonAsItWas)
{
    applyButtonMask(commandBarMask);
    const Rect r = buttons[2].rect;
    // The margins take in the slab, 4 pixels up and right, with 2 more pixels on each side to
    // catch stray drawing.
    const int x1 = r.x1 - 2, y1 = r.y1 - 6, x2 = r.x2 + 6, y2 = r.y2 + 2;
    std::vector<uint8_t> before(ImageSize(x1, y1, x2, y2));
    GetImage(x1, y1, x2, y2, before.data());
    headlessPushKey('T');
    readKeyText(false);
    EXPECT_TRUE(buttonActivated(2, keyText));
    std::vector<uint8_t> after(before.size());
    GetImage(x1, y1, x2, y2, after.data());
    EXPECT_EQ(before, after);
    // The picture comes back but the drawing colour does not: a press leaves it at sideColour.
    EXPECT_EQ(GetColor(), sideColour);
}

TEST_F(Buttons, PressSlidesTheFaceIntoItsSlab)
{
    applyButtonMask(commandBarMask);
    const Rect r = buttons[4].rect;
    // This places the pointer and zeroes reads; the hook it installs is replaced just below by one
    // that also looks at the screen.
    clickAt(r.x1 + 10, r.y1 + 10);
    bool sawPressed = false;
    headlessOnRead = [&](ReadKind kind) {
        if (kind != ReadKind::mouseButtons) return;
        // The first read reports the press and the second comes while the face is still in. Button
        // 4 then has its outline corners at 16,423 and 67,453 instead of 13,426 and 64,456. The
        // look comes before the release, which is set at the end of the same read.
        if (++reads == 2) {
            // Held: the face's top-left corner has moved 3 up and 3 right.
            sawPressed =
                pixel(r.x1 + 3, r.y1 - 3) == inkColour && pixel(r.x2 + 3, r.y2 - 3) == inkColour;
        }
        headlessSetButtons(reads <= 1 ? 1 : 0);
    };
    EXPECT_TRUE(buttonActivated(4, ""));
    EXPECT_TRUE(sawPressed);
}

} // namespace
