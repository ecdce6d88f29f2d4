// The game screen: board squares, racks, player panels, scores, status.
#pragma once

#include <cstdint>
#include <string>

void placeBoardTile(int column, int row, int8_t value);
void placeRackTile(int slot, int8_t value);
void clearRackSlot(int slot);
void drawPlayerPanel();
void changeScore(int16_t delta);
// " 0007", "-0025": the score as the panel shows it.
std::string scoreText(int16_t score);
void markCurrentPlayer(const std::string &state); // "ON" | "OFF"
void showTilesLeft();
