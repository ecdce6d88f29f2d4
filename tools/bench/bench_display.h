// SPDX-License-Identifier: GPL-3.0-or-later
// Opens the game's display with a picture like the game's in it.
#pragma once

#include "platform/backend.h"
#include "platform/graphics.h"

inline bool openBenchDisplay()
{
    InitGraph(KORVELIN_SOURCE_DIR "/data/");
    // Without the font file the display still opens for pictures.
    if (GraphResult() == grFileNotFound) {
        if (!backendOpenDisplay()) return false;
        surfaceReset();
    } else if (GraphResult() != grOk) {
        return false;
    }
    SetFillStyle(solidFill, 1);
    Bar(0, 0, 639, 479);
    for (int i = 0; i < 14; ++i) {
        SetFillStyle(i % 2 == 0 ? solidFill : ltBkSlashFill, 2 + i % 12);
        Bar(20 + 26 * i, 40, 43 + 26 * i, 420);
    }
    SetColor(15);
    Rectangle(10, 30, 390, 430);
    return true;
}
