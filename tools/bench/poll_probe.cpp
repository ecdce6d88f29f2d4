// SPDX-License-Identifier: GPL-3.0-or-later
// Waits like the game's command loops do: reads the buttons, the pointer
// and the keyboard over and over until Escape or a click in the top-left
// corner. For measuring what such waiting costs (tools/measure/measure_idle_cpu.sh).
#include <cstdio>

#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/system.h"
#include "tools/bench/bench_display.h"

int main()
{
    sdlStartBackend();
    if (!openBenchDisplay()) {
        std::fprintf(stderr, "korvelin_poll_probe: the display did not open\n");
        return 1;
    }
    mouseReset();
    mouseShow();
    for (;;) {
        if (keyWaiting() && getKey() == 27) exitProgram(0);
        if (mouseButtons() == 1 && mouseX() < 10 && mouseY() < 10) exitProgram(0);
        mouseX();
        mouseY();
    }
}
