// SPDX-License-Identifier: GPL-3.0-or-later
// The speaker sounds of the whole program.
#pragma once

// n clicks of 2000 Hz for 30 ms, each followed by 80 ms of silence.
void soundEffect(int n);
// 15 tones rising from 105 to 175 Hz, 40 ms each.
void errorBuzz();
// One tone, silent when sound is off but as long.
void beep(int frequency, unsigned ms);
// One tone whatever the sound setting.
void tone(int frequency, unsigned ms);
// Four 800 Hz tones with pauses, whatever the sound setting.
void alarmTune();
