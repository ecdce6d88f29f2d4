// SPDX-License-Identifier: GPL-3.0-or-later
// The title menu, the About screen and the instructions.
#include "frontend/title.h"

#include <string>

#include "base/datafiles.h"
#include "base/sound.h"
#include "base/text.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/system.h"
#include "screen/boxes.h"
#include "screen/buttons.h"

namespace
{

constexpr int escapeKey = 27;
constexpr int instructionPages = 11;
constexpr int linesPerPage = 21;

// 230 + 0.3 i, halves up, without the doubt of a binary fraction.
int versionPlace(int start, int i)
{
    return (start * 10 + 3 * i + 5) / 10;
}

void drawTitle()
{
    SetTextStyle(2, 0, 1);
    SetColor(15);
    drawBox(80, 76, 560, 316, 15, 11, ltBkSlashFill);
    drawBox(100, 96, 540, 296, 15, 1, solidFill);
    // Thirteen copies, each one pixel further, give the title its depth.
    for (int i = 1; i <= 13; i++) {
        SetColor(i % 2 == 1 ? 9 : 15);
        SetUserCharSize(8, 1, 12, 1);
        OutTextXY(140 + i, 86 + i, "Korvelin");
        SetUserCharSize(3, 1, 5, 1);
        SetColor(10);
        // The release's version, from the build (NEWS.md's newest entry).
        OutTextXY(versionPlace(230, i), versionPlace(226, i), "version " KORVELIN_VERSION);
    }
    SetColor(15);
    SetUserCharSize(16, 10, 20, 10);
    OutTextXY(145, 370, "<S>tart  <I>nstructions  <A>bout  <E>xit");
}

// The credits picture: X in colour 1, a dot in colour 15.
const char *const aboutPicture[9] = {
    "XX.XXXXXXXXXX", "XX.XX........", ".....XXXXXXXX", "XX.XX........", "XX.XXXXXXXXXX",
    ".............", "XXXXXXXXXXXXX", ".............", "XXXXXXXXXXXXX",
};

void drawAboutPicture()
{
    for (int r = 1; r <= 9; r++) {
        for (int c = 1; c <= 13; c++) {
            int colour = aboutPicture[r - 1][c - 1] == 'X' ? 1 : 15;
            int x = 280 + 6 * (c - 1);
            int y = 246 + 6 * (r - 1);
            drawBox(x, y, x + 6, y + 6, colour, colour, solidFill);
        }
    }
}

void drawInstructionFrame(int page)
{
    ClearViewPort();
    SetColor(14);
    Line(0, 450, 640, 450);
    Line(0, 452, 640, 452);
    OutTextXY(130, 456,
              "<N>ext Page   <P>revious Page   <E>xit          page:" + numberText(page) + "/11");
    showInstructionPage(page);
}

char readLetter(const std::string &allowed)
{
    flushKeys();
    for (;;) {
        char key = upperChar(static_cast<char>(getKey()));
        if (key == escapeKey) return 'Q';
        if (key != 0 && allowed.find(key) != std::string::npos) return key;
        // Also the zero code of an extended key; its second code is looked
        // up on its own.
        tone(70, 300);
    }
}

} // namespace

char waitForLetter(const std::string &allowed)
{
    offerLetters(allowed);
    char letter = readLetter(allowed);
    offerLetters("");
    return letter;
}

void titleMenu()
{
    for (;;) {
        drawTitle();
        char letter = waitForLetter("SIAE");
        keyText = std::string(1, letter);
        switch (letter) {
        case 'S': return;
        case 'A': showAbout(); break;
        case 'I': showInstructions(); break;
        case 'E': leaveProgram();
        default: break; // Escape draws the title again
        }
    }
}

void showAbout()
{
    ClearViewPort();
    SetColor(15);
    SetTextStyle(2, 0, 10);
    for (int offset = -3; offset <= 2; offset++)
        centredText(58 + offset, offset, "K O R V E L I N");
    SetTextStyle(2, 0, 6);
    centredText(130, 0, "by ");
    centredText(170, 0, "The Korvelin developers");
    centredText(200, 0, "Written around the world, 2026");
    centredText(320, 0, "Write to us on the project's issue tracker");
    centredText(350, 0, "Any suggestions are welcomed !!");
    drawAboutPicture();
    SetColor(14);
    centredText(460, 0, "<E>xit");
    waitForLetter("E");
    keyText.clear();
    ClearViewPort();
}

void showInstructions()
{
    // The style the title left set; set here again so the pages do not
    // depend on who came before.
    SetTextStyle(2, 0, 4);
    SetUserCharSize(16, 10, 20, 10);
    int page = 0;
    int shown = 0;
    for (;;) {
        page++;
        if (page != shown) {
            drawInstructionFrame(page);
            shown = page;
        }
        char letter = waitForLetter("NPE");
        keyText = std::string(1, letter);
        if (letter == 'E') break;
        // At the last page N stays there; at the first P stays there.
        if ((letter == 'N' || letter == 'Q') && page == instructionPages)
            page = instructionPages - 1;
        if (letter == 'P') page = page - 2 < 0 ? 0 : page - 2;
    }
    ClearViewPort();
    keyText.clear();
}

// The file is read from its start for every page.
void showInstructionPage(int page)
{
    openForReading(dataFile, dataDirectory, "KORVELIN.TXT");
    for (int skipped = 0; skipped < linesPerPage * (page - 1); skipped++)
        readLine(dataFile);
    SetColor(15);
    for (int r = 1; r <= linesPerPage; r++)
        OutTextXY(1, 20 * (r - 1) + 1, readLine(dataFile));
    closeFile(dataFile);
}

void centredText(int y, int offset, const std::string &text)
{
    OutTextXY(320 - TextWidth(text) / 2 + offset, y, text);
}

void leaveProgram()
{
    CloseGraph();
    textClear();
    textGoto(37, 12);
    textWrite("Good bye ...");
    delayMs(2000);
    textClear();
    exitProgram(0);
}
