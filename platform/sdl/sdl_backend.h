// SPDX-License-Identifier: GPL-3.0-or-later
// What the SDL backend's files share among themselves and show to its own
// tests and benchmarks. The program never includes this header.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

struct SDL_Window;
struct SDL_WindowEvent;

// ---- Start and end (sdl_backend.cpp) --------------------------------

// Before anything else in main: tells SDL it owns the main thread and sets
// the hints that choose the renderer and the window's manners; then opens
// the speaker. The game's own main starts the video between the two.
void sdlStartBackend();
void sdlSetHints();

// ---- Window and presenting (sdl_video.cpp) --------------------------

// Starts SDL's video on a display: false, with the reason in whyNot, when
// none can be had. A driver that shows nothing is used only when
// SDL_VIDEODRIVER names it.
bool sdlStartVideo(std::string &whyNot);

// The window while the display is open, null otherwise.
SDL_Window *sdlWindow();
// The whole picture scale of the window when it was opened (1, 2, ...).
int sdlOpeningScale();
// Puts the picture and the pointer on the screen now, due or not: the
// pacing's primitive (platform/pacing.h), which decides when. False when
// the window showed it all already and nothing was sent.
bool sdlPresentFrame();
// True when the window shows less than the picture and the pointer are.
bool sdlWindowStale();
// Window pixels to the picture pixel under them, held to the picture.
void sdlWindowToPicture(int windowX, int windowY, int &x, int &y);
// The window pixel in the middle of a picture pixel.
void sdlPictureToWindow(int x, int y, int &windowX, int &windowY);
// Alt+Enter: the desktop's fullscreen, or back to the size the window had.
void sdlToggleFullscreen();
// A window event that may have lost or resized what the window shows.
void sdlWindowEvent(const SDL_WindowEvent &event);
// Hides the window and forgets it; SDL stays up until the process ends.
void sdlRetireDisplay();

// ---- Events and input reads (sdl_input.cpp) -------------------------

// Takes in every waiting event; nothing without a window.
void sdlPumpEvents();
// A display opened: the reads start afresh, every button up.
void sdlStartInput();
// The program moved the pointer: the real one follows while it is over the
// window.
void sdlPointerMoved();

// ---- Clock and waits (sdl_clock.cpp) --------------------------------

// Microseconds of a steady clock.
uint64_t sdlMicroseconds();
// Gives the common pacing the SDL backend's clock, event wait, frames and
// sleep; sdlStartBackend calls it.
void sdlStartPacing();
// The latency benchmark's build only: when input arrived and when a frame
// went out (and how long it took), in microseconds of the steady clock, on
// standard error. The game proper writes nothing.
#ifdef KORVELIN_LATENCY_STAMPS
void sdlStamp(const char *what, const char *detail, uint64_t tookUs = 0, uint64_t sendUs = 0,
              long area = 0);
#else
inline void sdlStamp(const char *, const char *, uint64_t = 0, uint64_t = 0, long = 0) {}
#endif

// ---- Speaker ---------------------------------------------------------

// The one voice of the speaker as the audio thread plays it. Only the
// audio thread touches it; the program's thread speaks through
// speakerFrequency.
struct SquareVoice {
    int sampleRate = 48000;
    double phase = 0;  // 0..1 within the current period
    double gain = 0;   // the edge ramp, 0..1
    int frequency = 0; // the frequency being played, kept while fading out
};
// The requested tone in Hz, 0 for silence.
extern std::atomic<int> speakerFrequency;
// Samples of the voice as signed 16-bit mono; a start or stop of the tone
// ramps over about 2 ms so that its edges do not click.
void fillSquareWave(SquareVoice &voice, int requested, int16_t *out, int count);
// Peak amplitude of the square wave at full gain.
constexpr int16_t squareAmplitude = 6000;

void sdlOpenSpeaker();
void sdlCloseSpeaker();
bool sdlSpeakerOpen();
// A silent speaker's audio thread sleeps until the next tone (or a wake);
// a speaker that sounded lately, or sounds now, is left playing.
void sdlRestSpeaker();
void sdlWakeSpeaker();
bool sdlSpeakerResting();

// ---- Text ------------------------------------------------------------

// UTF-8 as the game's single bytes: printable Latin-1 characters only,
// everything else dropped.
std::string latin1FromUtf8(const std::string &text);
// The game's bytes for a UTF-8 terminal: 205 is the double line, other
// high bytes Latin-1, control characters blanks.
std::string utf8FromGameText(const std::string &text);

// ---- Console ---------------------------------------------------------

// Leaves the terminal as the program found it (colours, cursor row).
void sdlFinishConsole();
