// The flight of a tile, the glide of the pointer, the timing calibration
// and the speed rule.
#pragma once

#include <cstdint>
#include <string>

// Round to the nearest whole number, halves away from zero.
int roundHalfAway(double v);

// tileImage and behindImage are 24 x 24 image blocks (ImageSize bytes).
void flyTile(int x0, int y0, int x1, int y1, void *tileImage, void *behindImage);
void flyComputerTile(int player, int slot, int column, int row);
// mode "SLOW" glides, any other mode jumps.
void glidePointerToSlot(int slot, const std::string &mode);
void calibrateDelay();
uint32_t clockHundredths();
void applySpeed();
