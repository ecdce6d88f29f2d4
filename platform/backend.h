// SPDX-License-Identifier: GPL-3.0-or-later
// The seam between the platform's common code (the surface, the font, the
// pointer counter, the key buffer, the console model) and one backend (SDL,
// headless, a browser, a room of the online server). The reads, waits,
// delays and frames are not here: the common code calls the pacing, which
// calls the primitives a backend gives it (platform/pacing.h). The program
// never includes this header.
// Exactly one backend is linked into each executable.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/mouse.h"

// ---- The picture ---------------------------------------------------------

struct Surface {
    // Palette indices 0..15, row by row.
    uint8_t pixels[screenHeight][screenWidth];
    // The 64 colour registers, red, green, blue each 0..63.
    uint8_t registers[64][3];
    // Palette entry -> colour register (0-5 -> 0-5, 6 -> 20, 7 -> 7, 8-15 -> 56-63).
    uint8_t entryRegister[16];
    // Counts every change of pixels or registers; a backend compares it with
    // the count it last presented.
    uint64_t changes;
};
extern Surface surface;

// Resets pixels to 0, registers to the EGA colours, the entry mapping.
void surfaceReset();
// The 16 entries as 0xRRGGBB through the current registers, scaled from 6
// to 8 bits as (v << 2) | (v >> 4).
void surfaceEntryColours(uint32_t rgb[16]);
// The 640 x 480 picture as 0xRRGGBB through the current registers, scaled
// from 6 to 8 bits as (v << 2) | (v >> 4).
void surfaceToRgb(uint32_t *out);

// A rectangle of picture pixels, its right and bottom edges excluded.
struct PictureRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
// The rows of the picture that differ from shown (640 x 480 entries, row by
// row), as bands of neighbouring rows, each with the columns that changed in
// any of them; more bands than mostBands become one rectangle around them.
void surfaceChangedBands(const uint8_t *shown, std::vector<PictureRect> &bands, size_t mostBands);

// Called by the surface for the trace: a register written, a text drawn.
void backendRegisterWritten(int colourRegister);
void backendTextDrawn(int x, int y, int colour, int size, const std::string &text);

// InitGraph's display half: true when a display is ready to show the picture.
bool backendOpenDisplay();
void backendCloseDisplay();

// ---- Input ---------------------------------------------------------------

struct InputState {
    int x = 320, y = 240;     // pointer, screen pixels
    int buttons = 0;          // bit 0 left, bit 1 right, bit 2 middle
    int visibility = -1;      // the pointer counter; shows at 0
    std::deque<uint8_t> keys; // the keyboard buffer
    // Presses no button read has seen yet, and the releases held back for
    // them and for the presses of the pass going on.
    int unseenPresses = 0;
    int heldReleases = 0;
    // Presses seen by the polling pass going on (see inputPassEnds), and
    // the reads that pass has made since it saw the last of them.
    int passPresses = 0;
    unsigned passReads = 0;
    // Where the press the pointer's reads answer with was made, and where
    // the latest press was made.
    int clickX = 320, clickY = 240;
    int pressX = 320, pressY = 240;
};
extern InputState input;

// A window's keys into the buffer. Like the BIOS buffer it holds only so
// much: type-ahead beyond that is dropped, so a held key cannot pile up work
// for minutes. An extended key goes in whole (0, then its scan code) or not.
void inputPushKey(uint8_t code);
void inputPushExtendedKey(uint8_t scanCode);
// A window's clicks, each at the pointer's place as the backend last set
// it. A click can come and go between two reads (a fast click, a tap, a
// click made while the program plays a sound), so a press is held until a
// button read has seen it, and then for the rest of the polling pass that
// saw it: every button test of that pass sees it, at the place where it was
// made, however the pointer moved since; its release takes effect after
// the pass. A press still held down when the pass ends stays down.
void inputButtonsPressed(int bits);
void inputButtonsReleased(int bits);
// A button read, once it has taken in the events that arrived: the presses
// none had seen are seen, and a pass begins (or goes on) for them.
void inputClicksSeen();
// A polling pass ends at the program's next wait (a delay, getKey's wait)
// and after passLongestReads reads at the most: the releases held for its
// presses take effect, and the pointer's reads follow the pointer again.
// The pacing calls this at every wait and read.
void inputPassEnds();
// A read of the pass going on: true once it has made passLongestReads.
bool inputPassRead();
// Whether a pass holds presses: a polling loop does not wait meanwhile, so
// that it goes round whole while the click is seen.
bool inputPassGoesOn();
// What the pointer's reads answer: where the held click was made while one
// is held, the pointer otherwise.
int inputReadX();
int inputReadY();
// Every button up and nothing held, as a display starts.
void inputButtonsReset();

// mouseButtons is told apart from the position reads because a scripted
// click stays down until a button read has seen it. Every read and wait
// goes through the pacing (platform/pacing.h), which calls the backend's
// primitives.
enum class ReadKind { mouseButtons, mousePosition, keyboard };
// What the program carries at the pointer lies with its middle at (dx, dy)
// from it; (0, 0) for nothing. Only a backend with touch uses it.
void backendPointerCarries(int dx, int dy);
// The grid of cells what is carried goes down on (mouseCarriesOnto), read by
// backendPointerCarries; columns 0 for none.
struct CarryGrid {
    int x = 0, y = 0, size = 0, pitch = 0, columns = 0, rows = 0;
    std::vector<std::string> names; // each cell's words, row by row, or none
};
extern CarryGrid carryGrid;
// The places a click picks something up from now (mouseOffersPlaces),
// read by backendPlacesOffered; empty for none.
extern std::vector<PickPlace> offeredPlaces;
void backendPlacesOffered();
// What the program waits for now: these letters, or a line of text of up to
// typingLength characters; neither when both are empty. A backend without
// keys of its own ignores it.
void backendKeysOffered(const std::string &letters, int typingLength);
// The captions of the letters of the offer being made, one for each letter;
// empty when it has none. Set before backendKeysOffered is called.
extern std::vector<std::string> offeredCaptions;

// A polling pass lasts this many reads at the most. The longest round of
// the program's loops, a turn's (the rack, the key, seven commands), reads
// the buttons and the pointer about 25 times while a click is down, so
// every test of a round sees a click that the round before saw at its end.
// Counted in reads, not in time, so that a loaded machine that stops the
// program between two reads does not cut a pass short.
constexpr unsigned passLongestReads = 64;

// ---- Speaker, clock ------------------------------------------------------

void backendToneOn(int frequency);
void backendToneOff();
// Local time of day and date.
void backendNow(int &hours, int &minutes, int &seconds, int &hundredths, int &year, int &month,
                int &day);
// The system's local time of day and date, for the backends that have one.
void systemNow(int &hours, int &minutes, int &seconds, int &hundredths, int &year, int &month,
               int &day);

// ---- Console -------------------------------------------------------------

// The console model (80 x 25, cursor, colour) is common; these show it.
void backendConsoleClear();
// A run of characters written at (column, row) in one colour (0..31).
void backendConsoleWrite(int column, int row, int colour, const std::string &text);
// The console scrolled up by one row.
void backendConsoleScroll();
// Clears the row from the column to its end.
void backendConsoleClearLine(int column, int row);
// A line of user input for textReadLine; false at end of input.
bool backendConsoleReadLine(std::string &line);

// ---- System --------------------------------------------------------------

// The backend's part of exitProgram: write what must be written (trace),
// close the window, then the process ends with the status.
void backendExit(int status);
// Called by fileFinishReplace once a file's replacement is complete and on
// the disk, with the name the program gave; never for one that failed. A
// backend that keeps files elsewhere (the browser's storage) keeps them now.
void backendFileReplaced(const std::string &path);
// A backend that follows the game sets this at its start: every event of
// system.h's gameEventHappened comes to it as it happens. Null (the others)
// asks for none.
struct GameEvent;
extern void (*backendGameEvent)(const GameEvent &event);
// Set the same way by a backend that puts the picture's messages in words
// (pictureSays); null asks for none.
extern void (*backendPictureSays)(const std::string &text);
