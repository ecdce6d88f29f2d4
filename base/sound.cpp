// SPDX-License-Identifier: GPL-3.0-or-later
// The speaker sounds of the whole program. Sounds gated by the sound
// setting keep their timing when it is off, so the game's pace never
// depends on it.
#include "base/sound.h"

#include "base/settings.h"
#include "platform/clock.h"
#include "platform/speaker.h"

void beep(int frequency, unsigned ms)
{
    if (soundOn) toneOn(frequency);
    delayMs(ms);
    toneOff();
}

void soundEffect(int n)
{
    for (int i = 1; i <= n; i++) {
        beep(2000, 30);
        delayMs(80);
    }
}

void errorBuzz()
{
    for (int i = 1; i <= 15; i++)
        beep(100 + 5 * i, 40);
}

// Also with sound off: these mark failures the user must notice.
void tone(int frequency, unsigned ms)
{
    toneOn(frequency);
    delayMs(ms);
    toneOff();
}

void alarmTune()
{
    for (int i = 1; i <= 4; i++) {
        tone(800, 150);
        delayMs(250);
    }
    delayMs(500);
}
