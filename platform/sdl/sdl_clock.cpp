// SPDX-License-Identifier: GPL-3.0-or-later
// The clock and the waits of the SDL backend: the steady microsecond clock,
// the time of day, delayMs, and the event wait that the input reads and
// getKey sleep in. Everything here runs on the program's one thread.
//
// What callers may rely on:
// - The common pacing (platform/pacing.h) decides how long each wait lasts
//   and when a frame goes out; this file gives it the clock, the event wait
//   and the sleep of a delay's last stretch, and the SDL primitives of the
//   window's frames.
// - With the latency stamps built in (the latency benchmark's build only),
//   each stamp is one line on standard error, in microseconds of the same
//   steady clock.
#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/backend.h"
#include "platform/pacing.h"

namespace
{

void sleepMicroseconds(uint64_t us)
{
    timespec pause{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
    nanosleep(&pause, nullptr);
}

// Without a window there are no events: the whole time is slept.
bool waitForEvent(int ms, bool)
{
    if (sdlWindow() == nullptr) {
        sleepMicroseconds(static_cast<uint64_t>(ms) * 1000);
        return false;
    }
    return SDL_WaitEventTimeout(nullptr, ms) != 0;
}

bool windowStale()
{
    return sdlWindow() != nullptr && sdlWindowStale();
}

void restSpeaker()
{
    if (sdlWindow() != nullptr) sdlRestSpeaker();
}

} // namespace

uint64_t sdlMicroseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void sdlStartPacing()
{
    pacingUse({.now = sdlMicroseconds,
               .waitForInput = waitForEvent,
               .takeInput = sdlPumpEvents,
               .frames = {sdlPresentFrame, windowStale},
               .rest = restSpeaker,
               .sleep = sleepMicroseconds,
               .pointer = {.moved = sdlPointerMoved}});
}

#ifdef KORVELIN_LATENCY_STAMPS
void sdlStamp(const char *what, const char *detail, uint64_t tookUs, uint64_t sendUs, long area)
{
    std::fprintf(stderr, "stamp %s %llu %s %llu %llu %ld\n", what,
                 static_cast<unsigned long long>(sdlMicroseconds()), detail,
                 static_cast<unsigned long long>(tookUs), static_cast<unsigned long long>(sendUs),
                 area);
}
#endif

void backendNow(int &hours, int &minutes, int &seconds, int &hundredths, int &year, int &month,
                int &day)
{
    systemNow(hours, minutes, seconds, hundredths, year, month, day);
}
