// SPDX-License-Identifier: GPL-3.0-or-later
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
// The states of the current player's marker.
inline constexpr const char *markerOn = "ON";
inline constexpr const char *markerOff = "OFF";

// markerOn draws the dotted frame of the current player's panel, any other
// state wipes it; the PASS buttons follow the current player.
void markCurrentPlayer(const std::string &state);
void showTilesLeft();
