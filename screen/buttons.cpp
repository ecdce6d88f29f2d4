// SPDX-License-Identifier: GPL-3.0-or-later
// The sixteen command buttons, their masks and presses, and the screen set-up.
#include "screen/buttons.h"

#include <algorithm>
#include <vector>

#include "base/sound.h"
#include "base/text.h"
#include "game/state.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "screen/boxes.h"
#include "screen/layout.h"
#include "screen/pictures.h"

namespace
{

// The tile values above 21, in increasing order: pictures 23..46.
constexpr int largeTileValues[24] = {24, 25, 27, 28, 30, 32, 35, 36, 40, 42, 45, 48,
                                     49, 50, 54, 56, 60, 63, 64, 70, 72, 80, 81, 90};

// Fills the table from broad to narrow: every value from 0 to 97 first gets picture 47, then the
// two later loops overwrite the values that have a picture of their own. Value 21 ends at 22, 24
// at 23 and 90 at 46, while 23, which is in neither range, keeps 47.
void setUpPictureIndex()
{
    for (int v = 0; v <= 97; ++v)
        tilePictureIndex[v] = 47;
    for (int v = 0; v <= 21; ++v)
        tilePictureIndex[v] = static_cast<uint8_t>(v + 1);
    for (int i = 0; i < 24; ++i)
        tilePictureIndex[largeTileValues[i]] = static_cast<uint8_t>(23 + i);
}

void setUpCells()
{
    // Squares are 24 pixels wide at a pitch of 25, which leaves one pixel between neighbours:
    // column 1 spans 20 to 43, column 14 spans 345 to 368.
    for (int c = 1; c <= 14; ++c)
        for (int r = 1; r <= 14; ++r)
            squareRect[c][r] = assignRect(20 + 25 * (c - 1), 20 + 25 * (r - 1), 43 + 25 * (c - 1),
                                          43 + 25 * (r - 1));
}

void setUpPlayers()
{
    // The racks hang off the right edge of the last board column, so the squares must be set
    // first. With that edge at 368, slot 1 starts at 396 and slot 7 ends at 611.
    const int x = squareRect[14][1].x2;
    for (int p = 1; p <= 4; ++p) {
        Rect *rack = slotRect[p];
        for (int s = 1; s <= 7; ++s)
            rack[s] = assignRect(x + 28 + 32 * (s - 1), 59 + 94 * (p - 1), x + 51 + 32 * (s - 1),
                                 82 + 94 * (p - 1));
        panelRect[p] =
            assignRect(rack[1].x1 - 10, rack[1].y1 - 46, rack[7].x2 + 10, rack[7].y2 + 11);
    }
}

// Sets only place and captions; the hot key is left alone, since drawCaptionLine takes it from the
// caption.
void setButton(int n, const Rect &rect, const std::string &caption1, const std::string &caption2)
{
    buttons[n].rect = rect;
    buttons[n].caption1 = caption1;
    buttons[n].caption2 = caption2;
}

void setUpButtons()
{
    // Row 0 is a filler, so that a button's number indexes its captions directly. An underscore
    // marks the letter after it as the hot key.
    static const char *const commandCaptions[7][2] = {
        {"", ""},      {"HALL", "OF _FAME"}, {"_TILES", "LEFT"}, {"E_XCHANGE", "TILES"},
        {"_QUIT", ""}, {"_HINT", ""},        {"_OPTIONS", ""}};
    const int x = squareRect[1][1].x1;
    for (int i = 1; i <= 6; ++i) {
        // Two rows of three: button 5 falls in column 1 of the lower row, from x 73 to 124 when
        // the board starts at 20.
        int column = (i - 1) % 3;
        int y1 = i <= 3 ? 386 : 426;
        setButton(i, assignRect(x - 7 + 60 * column, y1, x + 44 + 60 * column, y1 + 30),
                  commandCaptions[i][0], commandCaptions[i][1]);
    }
    const Rect &m = messageBoxRect;
    setButton(yesButton, assignRect(m.x1 + 30, m.y1 + 44, m.x1 + 70, m.y1 + 64), "_YES", "");
    setButton(noButton, assignRect(m.x2 - 70, m.y1 + 44, m.x2 - 30, m.y1 + 64), "_NO", "");
    for (int p = 1; p <= 4; ++p) {
        const Rect &panel = panelRect[p];
        setButton(passButton(p),
                  assignRect(panel.x2 - 48, panel.y1 + 12, panel.x2 - 12, panel.y1 + 40), "_PASS",
                  "");
    }
    static const char *const optionCaptions[4][2] = {
        {"_COLORS", ""}, {"_SPEED", ""}, {"SO_UND", ""}, {"_EXIT", "OPTIONS"}};
    const Rect &o = optionsBoxRect;
    for (int i = 1; i <= 4; ++i)
        setButton(
            coloursButton - 1 + i,
            assignRect(o.x1 + 6 + 57 * (i - 1), o.y1 + 39, o.x1 + 54 + 57 * (i - 1), o.y1 + 64),
            optionCaptions[i - 1][0], optionCaptions[i - 1][1]);
    for (int n = 1; n <= 16; ++n) {
        Button &b = buttons[n];
        b.active = true;
        b.face = faceColour;
        b.ink = inkColour;
        b.side = sideColour;
        b.inkInactive = disabledColour;
    }
}

} // namespace

// The order matters: the racks are placed from the squares, the options box from the first rack,
// and the buttons from the squares, panels and both boxes.
void setUpScreen()
{
    setUpPictureIndex();
    setUpCells();
    setUpPlayers();
    messageBoxRect = assignRect(193, 386, 376, 456);
    optionsBoxRect = assignRect(slotRect[1][1].x1 - 10, 386, slotRect[1][7].x2 + 10, 456);
    setUpButtons();
    mouseReset();
}

void drawButton(int n)
{
    const Button &b = buttons[n];
    const Rect &r = b.rect;
    mouseHide();
    // Painted from the furthest offset inwards, so that the face at offset 0 lies on top and the
    // others show only as a slab above and to the right.
    for (int k = 4; k >= 0; --k)
        drawBox(r.x1 + k, r.y1 - k, r.x2 + k, r.y2 - k, b.side, b.face, solidFill);
    SetColor(b.active ? b.ink : b.inkInactive);
    Rectangle(r.x1, r.y1, r.x2, r.y2);
    SetTextStyle(2, 0, 4);
    int ty = (r.y1 + r.y2 - TextHeight(b.caption1)) / 2 - 2;
    if (b.caption2.empty()) {
        drawCaptionLine(n, ty, b.caption1);
    } else {
        drawCaptionLine(n, ty - 6, b.caption1);
        drawCaptionLine(n, ty + 7, b.caption2);
    }
    mouseShow();
}

// Besides drawing, this stores the button's hot key, so a button answers to its key only once its
// caption has been drawn.
void drawCaptionLine(int n, int y, const std::string &text)
{
    Button &b = buttons[n];
    const std::string s = upperCase(text);
    const int x0 = (b.rect.x1 + b.rect.x2 - TextWidth(s)) / 2 + 1;
    if (s.find('_') == std::string::npos) {
        OutTextXY(x0, y, s);
        return;
    }
    // Letter by letter at a fixed pitch, so that the underline can be put
    // under the hot letter without measuring the text before it.
    int j = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '_') {
            OutTextXY(x0 + 3 + 6 * j, y, std::string(1, s[i]));
            ++j;
            continue;
        }
        // The underscore takes no place in the drawn text, so the letter after it lands in column
        // i. In "E_XCHANGE" i is 1: the X is drawn at x0 + 9 and its line runs from x0 + 9 to x0 +
        // 13. This holds for one underscore per line.
        int h = static_cast<int>(i) + 1;
        b.hotKey = i + 1 < s.size() ? std::string(1, s[i + 1]) : std::string();
        Line(x0 - 3 + 6 * h, y + 12, x0 + 1 + 6 * h, y + 12);
    }
}

// Character i - 1 rules button i: '0' makes it inactive without redrawing, '1' inactive and drawn,
// '2' active and drawn. Any other character, or a mask that ends early, leaves the button as it
// was.
void applyButtonMask(const std::string &mask)
{
    const int last = mask.size() < 16 ? static_cast<int>(mask.size()) : 16;
    for (int i = 1; i <= last; ++i) {
        char digit = mask[i - 1];
        if (digit != '0' && digit != '1' && digit != '2') continue;
        buttons[i].active = digit == '2';
        // The PASS buttons of absent players change state but stay undrawn.
        if (digit != '0' && i <= passButton(gameState.playerCount)) drawButton(i);
    }
}

// The key must be in upper case, as readKeyText delivers it, because hot keys are stored that way.
// A hit runs the whole press animation before returning, so the caller acts after the button has
// come back up.
bool buttonActivated(int n, const std::string &key)
{
    Button &b = buttons[n];
    if (!b.active) return false;
    // An empty key is no key at all, even for a button whose hot key has
    // not been read from its caption yet.
    if (!key.empty() && key == b.hotKey) {
        animateButtonPress(n);
        return true;
    }
    if (mouseButtons() == 1 && pointInRect(mouseX(), mouseY(), b.rect)) {
        animateButtonPress(n);
        return true;
    }
    return false;
}

void animateButtonPress(int n)
{
    const Button &b = buttons[n];
    const Rect &r = b.rect;
    // One column to the left and one row below the face come along to wipe
    // the trail of the face as it slides into its slab.
    std::vector<uint8_t> image(ImageSize(r.x1 - 1, r.y1, r.x2, r.y2 + 1));
    // The pointer is hidden around each copy and each drawing step, so that it neither gets into
    // the saved image nor is painted over.
    mouseHide();
    GetImage(r.x1 - 1, r.y1, r.x2, r.y2 + 1, image.data());
    mouseShow();
    for (int k = 0; k <= 3; ++k) {
        mouseHide();
        PutImage(r.x1 - 1 + k, r.y1 - k, image.data(), 0);
        mouseShow();
        delayMs(6);
    }
    soundEffect(1);
    // Holds the face down until the mouse button is released or the pointer leaves the button;
    // after a key press it normally falls straight through.
    while (mouseButtons() == 1 && pointInRect(mouseX(), mouseY(), r)) {
    }
    SetColor(b.side);
    for (int k = 3; k >= 0; --k) {
        mouseHide();
        PutImage(r.x1 - 1 + k, r.y1 - k, image.data(), 0);
        // The image carries the face's outline, so its top row and right column are repainted in
        // the slab's colour. The next step, one pixel back, leaves just these uncovered. At k = 0
        // the face is home and keeps its outline.
        if (k > 0) {
            Line(r.x1 + k, r.y1 - k, r.x2 + k, r.y1 - k);
            Line(r.x2 + k, r.y1 - k, r.x2 + k, r.y2 - k);
        }
        mouseShow();
        delayMs(6);
    }
    // Keys typed during the animation are discarded, so they cannot set off another button.
    flushKeys();
}

// Never waits for a key: with none pending, keyText is left empty, which buttonActivated treats as
// no key.
void readKeyText(bool swallowExtended)
{
    keyText.clear();
    if (!keyWaiting()) return;
    uint8_t code = getKey();
    // Code 0 announces an extended key whose second byte follows. Swallowing reads that byte too
    // and leaves keyText empty; otherwise the zero itself becomes the text and the second byte
    // stays for the next read.
    if (swallowExtended && code == 0) {
        getKey();
        return;
    }
    keyText = std::string(1, upperChar(static_cast<char>(code)));
}

// Joins both lines and strips the hot key marks: "HALL" and "OF _FAME" give "HALL OF FAME".
std::string buttonCaption(int n)
{
    const Button &b = buttons[n];
    std::string caption = b.caption2.empty() ? b.caption1 : b.caption1 + " " + b.caption2;
    caption.erase(std::remove(caption.begin(), caption.end(), '_'), caption.end());
    return upperCase(caption);
}

void offerButtonKeys(std::initializer_list<int> numbers)
{
    std::string letters;
    std::vector<std::string> captions;
    for (int n : numbers) {
        // Call this after the buttons have been masked and drawn, since inactive ones and those
        // without a hot key yet are skipped. Letter and caption are added together, so the two
        // lists stay in step.
        if (!buttons[n].active || buttons[n].hotKey.empty()) continue;
        letters += buttons[n].hotKey;
        captions.push_back(buttonCaption(n));
    }
    offerLetters(letters, captions);
}
