// What the SDL backend's files share among themselves and show to its own
// tests and benchmarks. The program never includes this header.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

struct SDL_Window;

// Before anything else in main: tells SDL it owns the main thread and sets
// the hints that choose the renderer and the window's manners.
void sdlStartBackend();

// The window while the display is open, null otherwise.
SDL_Window *sdlWindow();
// The whole picture scale of the window when it was opened (1, 2, ...).
int sdlOpeningScale();
// Puts the picture and the pointer on the screen now, due or not.
void sdlPresentFrame();
// Counts the frames presented since the start, for tests and benchmarks.
uint64_t sdlFramesPresented();

// Microseconds of a steady clock.
uint64_t sdlMicroseconds();

// ---- Speaker ---------------------------------------------------------

// The one voice of the speaker as the audio thread plays it. Only the
// audio thread touches it; the program's thread speaks through
// speakerFrequency.
struct SquareVoice {
    int sampleRate = 48000;
    double phase = 0;      // 0..1 within the current period
    double gain = 0;       // the edge ramp, 0..1
    int frequency = 0;     // the frequency being played, kept while fading out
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
