// SPDX-License-Identifier: GPL-3.0-or-later
// The PC speaker: one square-wave voice.
#pragma once

// Starts a continuous tone of the frequency in Hz (replacing any tone).
void toneOn(int frequency);
// Stops the tone; harmless when none sounds.
void toneOff();
