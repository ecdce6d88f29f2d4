// SPDX-License-Identifier: GPL-3.0-or-later
// The speaker: a square-wave oscillator of the page's Web Audio. The page
// opens it at the first click or key, since a browser holds sound until
// then; tones asked for before that pass in silence with the same timing.
#include "platform/web/web_backend.h"

#include <algorithm>

#include "platform/backend.h"

void backendToneOn(int frequency)
{
    webToneOn(std::max(frequency, 0));
}

void backendToneOff()
{
    webToneOff();
}
