// SPDX-License-Identifier: GPL-3.0-or-later
// The settings that the settings file keeps and the pace of the game that
// follows from them: what the options box changes, the animations and the
// sounds read.
#pragma once

#include <cstdint>
#include <string>

// The speed words of the settings file and the options box.
inline constexpr const char *slowSpeed = "SLOW";
inline constexpr const char *normalSpeed = "NORMAL";
inline constexpr const char *fastSpeed = "FAST";
// The sound words; any other line of the settings file reads as off.
inline constexpr const char *soundOnWord = "ON";
inline constexpr const char *soundOffWord = "OFF";

// The records below are defined in base/state.cpp and reset by
// resetBaseLayer (base/state.h).

// "SLOW", "NORMAL" or "FAST", or any other word of up to 6 characters as the
// settings file gave it. Read at every start-up pass, stepped by the options
// box; lives for the whole run.
extern std::string speedName;
// Sound effects on; when off they keep their timing. Read at every start-up
// pass, switched by the options box; true until the settings are first read.
extern bool soundOn;

// The pace of a tile's flight, in ms per step.
struct Pacing {
    uint8_t baseDelay = 0; // the NORMAL step, 13..19 once calibrateDelay has measured the machine
    uint8_t stepDelay = 0; // the step at the chosen speed, 0..255; set by applySpeed
};
// Lives for the whole run: calibrated once at the start of the main loop,
// the step set again whenever the speed is read or changed.
extern Pacing pacing;

// The speed rule for one speed word: stepDelay from baseDelay; any other
// word leaves stepDelay unchanged. applySpeed applies it to speedName.
void applySpeedName(const std::string &speed);
void applySpeed();
