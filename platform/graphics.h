// SPDX-License-Identifier: GPL-3.0-or-later
// The graphics surface: an indexed 640 x 480 picture with 16 palette entries
// over 64 colour registers, drawn with the classic operations of a PC
// graphics library.
//
// What callers may rely on:
// - Coordinates are screen pixels, (0, 0) top left, y downwards; the viewport
//   is always the whole screen. Drawing outside the screen is clipped, never
//   a crash.
// - A rectangle is given by two corners and includes both.
// - Colours are palette indices 0..15. Entries map onto colour registers
//   0-5 -> 0-5, 6 -> 20, 7 -> 7, 8-15 -> 56-63; the registers start with the
//   64 standard EGA colours. SetRGBPalette changes the picture on the screen
//   at once, without a redraw.
// - The mouse pointer is never part of the picture: GetImage never captures
//   it and the platform draws it over the picture when presenting.
// - Everything drawn reaches the screen by itself; there is no "update" call.
//   When it shows: at the program's next wait (a delay, a wait for a key),
//   at a read of a loop that waits for input once the picture has stayed
//   the same for a few reads, or, while the program draws for longer than
//   a frame without waiting, a frame at a time as it goes (about sixty
//   frames a second at most). So a picture erased and drawn again within
//   one of the program's steps never shows half done, and whatever the
//   program drew before it waits is on the screen while it waits. The
//   backends' side of this is platform/pacing.h.
#pragma once

#include <cstdint>
#include <string>

// Results of InitGraph, read with GraphResult.
constexpr int grOk = 0;
constexpr int grNotDetected = -2;  // no display could be opened
constexpr int grFileNotFound = -3; // the font file is missing or unreadable

constexpr int screenWidth = 640;
constexpr int screenHeight = 480;

// Line styles of SetLineStyle.
constexpr int solidLine = 0;
constexpr int dottedLine = 1;
constexpr int normWidth = 1;
constexpr int thickWidth = 3;

// Fill patterns of SetFillStyle.
constexpr int emptyFill = 0;
constexpr int solidFill = 1;
constexpr int ltBkSlashFill = 6;

// Opens the display and loads the stroked font from driverDirectory (the
// text is used as a prefix: the font file's name follows it directly).
// Afterwards GraphResult tells grOk, grNotDetected or grFileNotFound.
void InitGraph(const std::string &driverDirectory);
int GraphResult();
// Closes the display; the text console is what the user sees afterwards.
void CloseGraph();
bool graphicsStarted();

// The whole screen in colour 0.
void ClearViewPort();

void SetColor(int colour);
int GetColor();
// style solidLine or dottedLine; pattern unused; thickness normWidth or thickWidth.
void SetLineStyle(int style, unsigned pattern, int thickness);

void MoveTo(int x, int y);
void LineTo(int x, int y); // from the current position; moves it
void LineRel(int dx, int dy);
void Line(int x1, int y1, int x2, int y2); // does not move the current position
void Rectangle(int x1, int y1, int x2, int y2);

// pattern emptyFill, solidFill or ltBkSlashFill; colour the fill colour.
void SetFillStyle(int pattern, int colour);
// Filled rectangle, both corners included, no outline.
void Bar(int x1, int y1, int x2, int y2);

void PutPixel(int x, int y, int colour);
int GetPixel(int x, int y); // palette index, 0 outside the screen

// Bytes needed to save the block (x1, y1) - (x2, y2).
unsigned ImageSize(int x1, int y1, int x2, int y2);
// Saves the block into buffer (of ImageSize bytes). Parts off the screen
// are saved as colour 0.
void GetImage(int x1, int y1, int x2, int y2, void *buffer);
// Puts a saved block back with its top-left corner at (x, y), pixel for
// pixel; mode 0 (copy) is the only mode. Clipped at the screen edges.
void PutImage(int x, int y, const void *buffer, int mode);

// font 2 (small stroked font), direction 0 (horizontal), size 1..10:
// size 4 is the font's own size, size n is n/4 of it.
void SetTextStyle(int font, int direction, int size);
// The font's own size multiplied by multX/divX wide and multY/divY high;
// replaces the size of SetTextStyle until SetTextStyle is called again.
void SetUserCharSize(int multX, int divX, int multY, int divY);
// The text's measures in pixels in the current style; every pixel that
// OutTextXY draws lies in the box of that width and height at (x, y).
int TextWidth(const std::string &text);
int TextHeight(const std::string &text);
// Text with its top-left corner at (x, y) in the current colour.
void OutTextXY(int x, int y, const std::string &text);
// The character size of the current style, 0 for a user size.
int textCharSize();

// register 0..63; red, green, blue 0..63.
void SetRGBPalette(int colourRegister, int red, int green, int blue);
