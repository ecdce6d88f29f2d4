// SPDX-License-Identifier: GPL-3.0-or-later
// The flight of a tile, the glide of the pointer and the timing calibration.
#pragma once

#include <cstdint>
#include <string>

// Round to the nearest whole number, halves away from zero.
int roundHalfAway(double v);

// The steps of a flight after the first: the longer distance div 5; 0 for
// a move under 5 pixels both ways, which is not animated.
int flightSteps(int x0, int y0, int x1, int y1);
// Point i of n on the way from `from` to `to` (one axis of a flight or glide).
int stepPoint(int from, int to, int i, int n);

// The 24 x 24 block with its top-left corner at (x, y) into image.
void captureBlock(int x, int y, void *image);
// tileImage and behindImage are 24 x 24 image blocks (ImageSize bytes).
void flyTile(int x0, int y0, int x1, int y1, void *tileImage, void *behindImage);
void flyComputerTile(int player, int slot, int column, int row);
// The modes of glidePointerToSlot.
inline constexpr const char *glideSlow = "SLOW";
inline constexpr const char *glideFast = "FAST";

// Puts the pointer under the current player's rack slot: glideSlow glides
// there, any other mode jumps.
void glidePointerToSlot(int slot, const std::string &mode);
void calibrateDelay();
uint32_t clockHundredths();
