// SPDX-License-Identifier: GPL-3.0-or-later
// The speaker's one voice, handed to the backend (backend.h), which sounds
// it or, in the twin, times it for the trace.
#include "platform/speaker.h"
#include "platform/backend.h"

void toneOn(int frequency)
{
    backendToneOn(frequency);
}

void toneOff()
{
    backendToneOff();
}
