// SPDX-License-Identifier: GPL-3.0-or-later
// What the browser backend's files share among themselves. The program never
// includes this header. The page's side of each call is in web/library.js.
#pragma once

#include <cstdint>
#include <string>

// The page's functions, called from the backend.
extern "C" {
// Finds the page's elements and listens to its events.
void webStartPage();
// The canvas and the pointer overlay: false when the page has no canvas.
int webOpenDisplay();
void webCloseDisplay();
// The picture as 640 x 480 RGBA bytes.
void webPresent(const uint8_t *rgba);
// The game's pointer at (x, y) in picture pixels, drawn or not.
void webShowPointer(int x, int y, int shown);
// The next input event into kind and values; 0 when none is waiting.
int webNextEvent(int *values);
// Drops the pointer motion waiting in the queue.
void webDropMotion();
// Sleeps up to ms, waking early on input of the kinds in wakeMask; 0 ms
// only lets the browser run what is due.
void webWait(int ms, int wakeMask);
// Milliseconds of a steady clock.
double webMilliseconds();
// Local time and date: hours, minutes, seconds, hundredths, year, month, day.
void webNow(int *fields);
void webToneOn(int frequency);
void webToneOff();
// Lets the page's audio rest if the speaker has been silent a while.
void webRestSpeaker();
// The console's 25 rows as webConsoleJson gives them.
void webShowConsole(const char *json);
// The keys the program waits for now, for a device without a keyboard:
// these letters, or a line of up to typingLength characters typed.
// captions: the words of each letter's key, one line each, or empty.
void webOfferKeys(const char *letters, int typingLength, const char *captions);
// A finger puts (dx, dy) from the pointer where it touches, onto the
// nearest cell of the grid (columns 0 for none; see mouseCarriesOnto);
// names: each cell's words, one line each, row by row, or empty.
void webPointerCarries(int dx, int dy, int x, int y, int size, int pitch, int columns, int rows,
                       const char *names);
// The places a tap picks something up from: count rectangles of the
// picture, x, y, width and height each (see mouseOffersPlaces), and their
// names, one line each.
void webOfferPlaces(const int *rects, int count, const char *names);
// The program has read its input (at most every 100 ms): not busy.
void webInputRead();
// The words of the picture's message; a moment of the game, its GameEvent
// in JSON (kind as the number of GameEventKind, the other fields by name).
void webPictureSays(const char *text);
void webGameEvent(const char *json);
// Keeps the play folder in the browser's storage.
void webPersistFiles();
// True when the page was opened by a test: texts and the record are kept.
int webTestMode();
void webTextDrawn(const char *text);
void webExit(int status);
}

// Input event kinds from webNextEvent, and what may end a webWait early.
// The page numbers them alike in web/library.js (KorvelinWire), checked by
// tests/room/wire_constants.py.
enum WebEvent { webMotion = 1, webButtonDown = 2, webButtonUp = 3, webKey = 4 };
constexpr int wakeOnKey = 1;
constexpr int wakeOnMouse = 2;

// Before the program starts: the page's elements, the console's first look;
// then the browser has its turn.
void webStartBackend();
// Puts the console model on the page when it changed.
void webShowConsoleIfChanged();
void webMarkConsoleChanged();
// The console model as the page shows it, JSON in UTF-8: an array of the 25
// rows, each an array of its runs of one colour, [colour, "text"], without
// the row's trailing blanks (colour 0..15, +16 blinks).
std::string webConsoleJson();
