// SPDX-License-Identifier: GPL-3.0-or-later
// The sixteen command buttons and the screen set-up.
#pragma once

#include <initializer_list>
#include <string>

#include "base/rect.h"

struct Button {
    Rect rect;            // on the screen; set by setUpScreen
    std::string caption1; // the first line, a '_' before the hot letter; set by setUpScreen
    std::string caption2; // the second line, or empty; set by setUpScreen
    std::string hotKey;   // the hot letter, upper case, or empty; set when the caption is drawn
    bool active = true;   // answers clicks and its key; set by masks, presses and turns
    // Palette entries 0..15 of its face, ink, sides and barred ink; set by
    // setUpScreen from the colour roles.
    int face = 0, ink = 0, side = 0, inkInactive = 0;
};

// The buttons by number: the command bar, the answers of a question, the
// players' PASS buttons and the options box.
constexpr int hallOfFameButton = 1;
constexpr int tilesLeftButton = 2;
constexpr int exchangeButton = 3;
constexpr int quitButton = 4;
constexpr int hintButton = 5;
constexpr int optionsButton = 6;
constexpr int yesButton = 7;
constexpr int noButton = 8;
// Player 1..4's PASS button, 9..12.
constexpr int passButton(int player)
{
    return player + 8;
}
constexpr int coloursButton = 13;
constexpr int speedButton = 14;
constexpr int soundButton = 15;
constexpr int exitOptionsButton = 16;

// The records below are defined in screen/state.cpp and reset by
// resetScreenLayer (screen/state.h).

// buttons[1..16] (index 0 unused). Rectangles, captions and colours are set
// by setUpScreen at every start-up pass; hotKey when a caption is drawn;
// active by every mask, press and turn. They live for the whole run.
extern Button buttons[17];
// The key read in the current polling pass, one upper-case character or
// empty (at most 32 characters). Set by readKeyText at every pass of a
// polling loop, and by the title's menus to the letter chosen.
extern std::string keyText;
// (386, 386) - (621, 456), the options box over the first player's panel
// column; set by setUpScreen at every start-up pass.
extern Rect optionsBoxRect;

void setUpScreen();
void drawButton(int n);
void drawCaptionLine(int n, int y, const std::string &text);
// A digit for each of the buttons 1..12 in turn: 0 deaf, not redrawn; 1 deaf,
// drawn inactive; 2 active, drawn. A mask may be shorter; any other digit
// leaves its button as it is.
void applyButtonMask(const std::string &mask);

// The masks of the program's moments.
// A human's turn: the six commands answer, the PASS buttons are drawn barred.
inline constexpr const char *commandBarMask = "222222001111";
// The same after an exchange: EXCHANGE barred for the rest of the turn.
inline constexpr const char *commandBarAfterExchangeMask = "221222001111";
// Tiles being chosen for an exchange: HALL OF FAME and TILES LEFT answer.
inline constexpr const char *exchangeChoiceMask = "221111001111";
// The tiles-left board shown: TILES LEFT alone answers, and closes it.
inline constexpr const char *tilesLeftMask = "121111001111";
// The hall of fame shown: HALL OF FAME alone answers, and closes it.
inline constexpr const char *hallOfFameMask = "211111001111";
// The options box open: every command barred; its own buttons answer.
inline constexpr const char *optionsBoxMask = "111111001111";
// A yes/no question: YES and NO alone answer.
inline constexpr const char *questionMask = "111111221111";
// A computer opponent's turn: every command barred, the PASS buttons left
// as they are drawn.
inline constexpr const char *computerTurnMask = "111111000000";
bool buttonActivated(int n, const std::string &key);
// One keyboard read of a polling pass into keyText: the waiting code as one
// upper-cased character, or empty. With swallowExtended the zero code of an
// extended key and its scan code are both read and keyText stays empty;
// without it the zero is kept like any other code.
void readKeyText(bool swallowExtended);
void animateButtonPress(int n);
// The caption as one line, without the hot letter's mark: "HALL OF FAME".
std::string buttonCaption(int n);
// Offers the hot letters of those of the buttons that answer now, each with
// its caption, to a device without a keyboard; none withdraws the offer.
void offerButtonKeys(std::initializer_list<int> numbers);
