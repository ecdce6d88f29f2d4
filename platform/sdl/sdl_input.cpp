// SPDX-License-Identifier: GPL-3.0-or-later
// The input of the SDL backend: the event pump, the mouse and the keys of
// the window turned into the PC's (the pointer in picture pixels, the
// button mask, BIOS key codes), the pacing's primitive that takes them in,
// and the real pointer following the program's. Everything here runs on the
// program's one thread.
//
// What callers may rely on:
// - Every read brings the pointer, the buttons and the key buffer up to
//   date with what the window received, and shows what the program drew
//   when a frame is due.
// - A read that follows the last one closely, with nothing drawn, waited or
//   typed between, is a polling loop: it sleeps in the event wait, longer
//   the longer the loop has idled, and any event ends the sleep at once
//   (the common pacing decides, platform/pacing.h).
// - A click is never missed, however short, and is seen where it was made:
//   a press is held until a button read has seen it and for the rest of
//   that read's polling pass (the common rule, platform/backend.h).
// - Closing the window ends the program with status 0; Alt+Enter toggles
//   fullscreen and gives the program no key.
#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

#include <algorithm>

#include "platform/backend.h"
#include "platform/pacing.h"
#include "platform/system.h"

namespace
{

int buttonBit(uint8_t button)
{
    switch (button) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 4;
    default: return 0;
    }
}

void setPointerFromEvent(int x, int y)
{
    sdlWindowToPicture(x, y, input.x, input.y);
}

void pushText(const char *text)
{
    for (char c : latin1FromUtf8(text))
        inputPushKey(static_cast<uint8_t>(c));
}

// The PC scan code of an extended key, 0 for any other key. The keypad
// without Num Lock gives the keys printed on it.
uint8_t extendedScanCode(const SDL_Keysym &key)
{
    switch (key.sym) {
    case SDLK_UP: return 72;
    case SDLK_DOWN: return 80;
    case SDLK_LEFT: return 75;
    case SDLK_RIGHT: return 77;
    case SDLK_HOME: return 71;
    case SDLK_END: return 79;
    case SDLK_PAGEUP: return 73;
    case SDLK_PAGEDOWN: return 81;
    case SDLK_INSERT: return 82;
    case SDLK_DELETE: return 83;
    case SDLK_F11: return 133;
    case SDLK_F12: return 134;
    default: break;
    }
    if (key.sym >= SDLK_F1 && key.sym <= SDLK_F10)
        return static_cast<uint8_t>(59 + (key.sym - SDLK_F1));
    if ((key.mod & KMOD_NUM) != 0) return 0;
    switch (key.sym) {
    case SDLK_KP_8: return 72;
    case SDLK_KP_2: return 80;
    case SDLK_KP_4: return 75;
    case SDLK_KP_6: return 77;
    case SDLK_KP_7: return 71;
    case SDLK_KP_1: return 79;
    case SDLK_KP_9: return 73;
    case SDLK_KP_3: return 81;
    case SDLK_KP_0: return 82;
    case SDLK_KP_PERIOD: return 83;
    default: return 0;
    }
}

void handleKeyDown(const SDL_KeyboardEvent &event)
{
    const SDL_Keysym &key = event.keysym;
    bool enter = key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER;
    if (enter && (key.mod & KMOD_ALT) != 0) {
        if (event.repeat == 0) sdlToggleFullscreen();
        return;
    }
    if (enter) return inputPushKey(13);
    switch (key.sym) {
    case SDLK_BACKSPACE: return inputPushKey(8);
    case SDLK_TAB: return inputPushKey(9);
    case SDLK_ESCAPE: return inputPushKey(27);
    default: break;
    }
    uint8_t scanCode = extendedScanCode(key);
    if (scanCode != 0) inputPushExtendedKey(scanCode);
}

void handleEvent(const SDL_Event &event)
{
    switch (event.type) {
    case SDL_QUIT: exitProgram(0);
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) exitProgram(0);
        return sdlWindowEvent(event.window);
    case SDL_MOUSEMOTION: return setPointerFromEvent(event.motion.x, event.motion.y);
    case SDL_MOUSEBUTTONDOWN: {
        sdlStamp("input", "click");
        pacingInputArrived();
        sdlWakeSpeaker();
        setPointerFromEvent(event.button.x, event.button.y);
        return inputButtonsPressed(buttonBit(event.button.button));
    }
    case SDL_MOUSEBUTTONUP:
        setPointerFromEvent(event.button.x, event.button.y);
        return inputButtonsReleased(buttonBit(event.button.button));
    case SDL_KEYDOWN:
        sdlStamp("input", "key");
        pacingInputArrived();
        sdlWakeSpeaker();
        return handleKeyDown(event.key);
    case SDL_TEXTINPUT: return pushText(event.text.text);
    default: return;
    }
}

} // namespace

void sdlPumpEvents()
{
    if (sdlWindow() == nullptr) return;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0)
        handleEvent(event);
}

void sdlStartInput()
{
    pacingDisplayOpened();
    inputButtonsReset();
    sdlPumpEvents();
}

void sdlPointerMoved()
{
    SDL_Window *window = sdlWindow();
    if (window == nullptr) return;
    // Motion the user made before the move must not pull the pointer back.
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_MOUSEMOTION);
    // The real pointer follows only while it is over the window: the game
    // never takes the pointer from another window.
    if (SDL_GetMouseFocus() == window) {
        int x = 0, y = 0;
        sdlPictureToWindow(input.x, input.y, x, y);
        SDL_WarpMouseInWindow(window, x, y);
    }
}

// A window has the keyboard and the mouse it needs.
void backendKeysOffered(const std::string &, int) {}
void backendPointerCarries(int, int) {}
void backendPlacesOffered() {}
