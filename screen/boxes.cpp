// SPDX-License-Identifier: GPL-3.0-or-later
// Boxes, raised panels, the message box and the yes/no question.
#include "screen/boxes.h"

#include "base/sound.h"
#include "base/text.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/system.h"
#include "screen/buttons.h"
#include "screen/pictures.h"

void drawBox(int x1, int y1, int x2, int y2, int outline, int fill, int pattern)
{
    int colour = GetColor();
    SetFillStyle(pattern, fill);
    Bar(x1, y1, x2, y2);
    SetColor(outline);
    Rectangle(x1, y1, x2, y2);
    SetColor(colour);
}

void drawRaisedPanel(const Rect &rect, int depth)
{
    mouseHide();
    // Each box sits one pixel further up and right than the next one, so
    // only their top rows and right columns stay visible: the slab.
    for (int k = depth; k >= 0; --k)
        drawBox(rect.x1 + k, rect.y1 - k, rect.x2 + k, rect.y2 - k, sideColour, faceColour,
                solidFill);
    drawBox(rect.x1, rect.y1, rect.x2, rect.y2, inkColour, faceColour, solidFill);
    mouseShow();
}

namespace
{

void writeCentred(const Rect &m, int y, const std::string &text)
{
    OutTextXY((m.x1 + m.x2 - TextWidth(text)) / 2 + 2, y, text);
}

} // namespace

void showMessage(const std::string &line1, const std::string &line2, const std::string &line3)
{
    const Rect &m = messageBoxRect;
    SetTextStyle(2, 0, 5);
    mouseHide();
    SetColor(inkColour);
    const std::string title = "** MESSAGE BOX **";
    OutTextXY((m.x1 + m.x2 - TextWidth(title)) / 2, m.y1, title);
    Line(m.x1, m.y1 + 16, m.x2, m.y1 + 16);
    int ty = (m.y1 + m.y2 - TextHeight(line1)) / 2 + 6;
    drawBox(m.x1 + 2, m.y1 + 18, m.x2 - 2, m.y2 - 2, faceColour, faceColour, solidFill);
    bool has1 = !line1.empty(), has2 = !line2.empty(), has3 = !line3.empty();
    if (has1 && !has2 && !has3) {
        writeCentred(m, ty, line1);
    } else if (has1 && has2 && !has3) {
        writeCentred(m, ty - 7, line1);
        writeCentred(m, ty + 8, line2);
    } else if (has1 && has2 && has3) {
        writeCentred(m, ty - 15, line1);
        writeCentred(m, ty, line2);
        writeCentred(m, ty + 15, line3);
    }
    // What is said is what is drawn.
    std::string words;
    for (const std::string *line : {&line1, &line2, &line3}) {
        std::string text = trimLeft(trimRight(*line));
        if (!text.empty()) words += (words.empty() ? "" : " ") + text;
    }
    pictureSays(has1 && (has2 || !has3) ? words : "");
    mouseShow();
}

std::string askYesNo(const std::string &question)
{
    mouseHide();
    // Blank lines below make the question stand on the top line.
    showMessage(question, " ", " ");
    applyButtonMask(questionMask);
    mouseShow();
    mouseMoveTo((buttons[yesButton].rect.x2 + buttons[noButton].rect.x1) / 2,
                buttons[yesButton].rect.y2);
    soundEffect(6);
    bool yes = false, no = false;
    offerButtonKeys({yesButton, noButton});
    do {
        readKeyText(false);
        yes = buttonActivated(yesButton, keyText);
        no = buttonActivated(noButton, keyText);
    } while (!yes && !no);
    offerLetters("");
    return yes ? yesAnswer : noAnswer;
}
