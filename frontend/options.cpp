// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file and the options box.
#include "frontend/options.h"

#include <cstdint>
#include <string>

#include "base/datafiles.h"
#include "base/settings.h"
#include "base/text.h"
#include "platform/graphics.h"
#include "platform/mouse.h"
#include "screen/boxes.h"
#include "screen/buttons.h"
#include "screen/gamescreen.h"
#include "screen/pictures.h"

// Loads the colour set, speed word and sound word from three lines of the settings file, and lets
// the player change them in a box that writes the same lines back in the same order. The values
// are globals, so a change of colours or speed is applied at once, before the box closes. While
// the box is open, a loop reads one key text at a time and tests it against the four buttons;
// leaving saves first, then wipes the box.
const char *const settingsFile = "KORVELIN.INI";

namespace
{

constexpr int longestSpeedName = 6;

// Set numbers go on through 255 and 0; only 11 turns back to 1.
uint8_t nextColourSet(uint8_t set)
{
    uint8_t next = static_cast<uint8_t>(set + 1);
    return next == 11 ? 1 : next;
}

// A word that is none of the three stays as it is.
std::string nextSpeed(const std::string &speed)
{
    if (speed == slowSpeed) return normalSpeed;
    if (speed == normalSpeed) return fastSpeed;
    if (speed == fastSpeed) return slowSpeed;
    return speed;
}

void drawOptionsBox()
{
    const Rect &box = optionsBoxRect;
    drawRaisedPanel(box, 4);
    SetColor(inkColour);
    SetTextStyle(2, 0, 5);
    const std::string title = "**  OPTIONS BOX  **";
    OutTextXY((box.x1 + box.x2 - TextWidth(title)) / 2, box.y1, title);
    Line(box.x1, box.y1 + 16, box.x2, box.y1 + 16);
    for (int item = 1; item <= 3; item++)
        showOptionValue(item);
    for (int n = coloursButton; n <= exitOptionsButton; n++) {
        drawButton(n);
        buttons[n].active = true;
    }
}

void saveSettings()
{
    // The result can be ignored: after a failed open, the first writeLine stops the program.
    openForWriting(dataFile, dataDirectory, settingsFile);
    writeLine(dataFile, numberText(colourSet));
    writeLine(dataFile, speedName);
    writeLine(dataFile, soundOn ? soundOnWord : soundOffWord);
    closeFile(dataFile);
}

void wipeOptionsBox()
{
    const Rect &box = optionsBoxRect;
    mouseHide();
    // Reaches 4 pixels past the top and right edges, the same 4 given to drawRaisedPanel.
    drawBox(box.x1, box.y1 - 4, box.x2 + 4, box.y2, backgroundColour, backgroundColour, solidFill);
    applyButtonMask(commandBarMask);
    markCurrentPlayer(markerOn);
    mouseShow();
    showTilesLeft();
}

} // namespace

// There are no built-in settings: a missing file stops the program at the
// first read.
void readSettings()
{
    openForReading(dataFile, dataDirectory, settingsFile);
    // Only the low byte is kept, so 257 becomes set 1 and -1 becomes 255.
    colourSet = static_cast<uint8_t>(readNumberLine(dataFile) & 0xFF);
    applyColourSet();
    // NORMAL just fits the six characters; a longer word is cut, so NORMALLY also reads as NORMAL.
    speedName = readLine(dataFile, longestSpeedName);
    soundOn = readLine(dataFile) == soundOnWord;
    closeFile(dataFile);
    // Derives the step from pacing.baseDelay, which mainLoop has calibrated before the first
    // start-up pass.
    applySpeed();
}

void optionsBox()
{
    applyButtonMask(optionsBoxMask);
    showMessage(" Options Selected ...", "", "");
    drawOptionsBox();
    bool done = false;
    offerButtonKeys({coloursButton, speedButton, soundButton, exitOptionsButton});
    while (!done) {
        readKeyText(true);
        if (buttonActivated(coloursButton, keyText)) {
            colourSet = nextColourSet(colourSet);
            applyColourSet();
            showOptionValue(1);
        }
        if (buttonActivated(speedButton, keyText)) {
            speedName = nextSpeed(speedName);
            applySpeed();
            showOptionValue(2);
        }
        if (buttonActivated(soundButton, keyText)) {
            soundOn = !soundOn;
            showOptionValue(3);
        }
        done = buttonActivated(exitOptionsButton, keyText);
    }
    offerButtonKeys({});
    // Written whether or not anything changed.
    saveSettings();
    wipeOptionsBox();
}

void showOptionValue(int item)
{
    // Items 1 to 3 map to consecutive button numbers from coloursButton, so item 2 must be
    // speedButton and item 3 soundButton.
    const Rect &b = buttons[coloursButton - 1 + item].rect;
    int cx = (b.x1 + b.x2) / 2 + 1;
    int y = b.y1 - 19;
    // Blanks the old value first; otherwise FAST drawn over NORMAL would leave letters showing.
    drawBox(b.x1, y, b.x2 + 4, y + 12, faceColour, faceColour, solidFill);
    std::string text;
    if (item == 1) text = "SET " + numberText(colourSet);
    if (item == 2) text = speedName;
    if (item == 3) text = soundOn ? soundOnWord : soundOffWord;
    SetTextStyle(2, 0, 4);
    SetColor(inkColour);
    OutTextXY(cx - TextWidth(text) / 2 + 1, y, text);
}
