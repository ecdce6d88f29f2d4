// SPDX-License-Identifier: GPL-3.0-or-later
// The SDL backend's start and end: the hints that choose how SDL works for
// the game, and what the program's exit leaves behind. The window and
// presenting are in sdl_video.cpp, the events and input reads in
// sdl_input.cpp, the clock and the waits in sdl_clock.cpp, the speaker in
// sdl_speaker.cpp, the text console in sdl_console.cpp.
//
// What callers may rely on: sdlStartBackend (or, in the game's own main,
// sdlSetHints) comes first in main, before anything else touches SDL; after backendExit the process
// ends at once, with the terminal as the program found it.
#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

#include "platform/backend.h"

void sdlStartBackend()
{
    sdlSetHints();
    // Opened now, so that the first tone starts on time.
    sdlOpenSpeaker();
}

void sdlSetHints()
{
    SDL_SetMainReady();
    sdlStartPacing();
    // The window's own shared-memory surface: SDL would otherwise emulate it
    // with OpenGL whenever OpenGL answers, even on a software rasteriser.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A click that focuses the window is a click in the game as well.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The game leaves the desktop's compositor and screen saver alone.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
}

// The process ends right after this; the system closes the window and the
// X connections (see sdlRetireDisplay for why SDL is not torn down).
void backendExit(int)
{
    sdlCloseSpeaker();
    sdlRetireDisplay();
    sdlFinishConsole();
}

void backendFileReplaced(const std::string &) {}
