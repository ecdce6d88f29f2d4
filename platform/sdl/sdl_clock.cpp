// The clock and the waits of the SDL backend: the steady microsecond clock,
// the time of day, delayMs, and the event wait that the input reads and
// getKey sleep in. Everything here runs on the program's one thread.
//
// What callers may rely on:
// - A delay never ends early, and ends within a fraction of a millisecond
//   of its time: it sleeps in event waits, showing what the program drew
//   and taking in input meanwhile, then sleeps once more and spins the last
//   stretch, since a thread woken from sleep may wait for a processor.
// - A delay counts as a wait: the next input read is not taken for a
//   polling loop that would burn a core.
// - With the latency stamps built in (the latency benchmark's build only),
//   each stamp is one line on standard error, in microseconds of the same
//   steady clock.
#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iterator>

#include "platform/backend.h"

namespace
{

// The last stretch of a delay is spun. The stretch follows how late the
// delays' sleeps woke lately, within these bounds: a longer spin is no cure,
// because on a busy machine a spinning thread is itself put aside for
// milliseconds.
constexpr uint64_t shortestSpinUs = 250;
constexpr uint64_t longestSpinUs = 1000;

void sleepMicroseconds(uint64_t us)
{
    timespec pause{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
    nanosleep(&pause, nullptr);
}

// How late the last sleeps of delays woke.
struct WakeLateness {
    uint64_t recentUs[32] = {};
    unsigned next = 0;
};
WakeLateness wakeLateness;

uint64_t spinStretchUs()
{
    const uint64_t *recent = wakeLateness.recentUs;
    uint64_t worst = *std::max_element(recent, recent + std::size(wakeLateness.recentUs));
    return std::clamp(worst + shortestSpinUs, shortestSpinUs, longestSpinUs);
}

void sleepUntil(uint64_t until)
{
    uint64_t now = sdlMicroseconds();
    if (until <= now) return;
    sleepMicroseconds(until - now);
    uint64_t woke = sdlMicroseconds();
    wakeLateness.recentUs[wakeLateness.next] = woke > until ? woke - until : 0;
    wakeLateness.next = (wakeLateness.next + 1) % std::size(wakeLateness.recentUs);
}

} // namespace

uint64_t sdlMicroseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void sdlWaitForEvent(int ms)
{
    if (sdlWindow() != nullptr) {
        SDL_WaitEventTimeout(nullptr, ms);
    } else {
        sleepMicroseconds(static_cast<uint64_t>(ms) * 1000);
    }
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

void backendDelay(unsigned ms)
{
    const uint64_t end = sdlMicroseconds() + static_cast<uint64_t>(ms) * 1000;
    for (;;) {
        sdlPumpEvents();
        sdlPresentIfDue();
        uint64_t now = sdlMicroseconds();
        // The event wait is timed in whole milliseconds and wakes as late as
        // a sleep does: it stops in time for both.
        uint64_t margin = 2 * spinStretchUs() + 1000;
        if (now + margin + 1000 > end) break;
        uint64_t waitUs = end - margin - now;
        if (sdlWindow() != nullptr && sdlWindowStale()) {
            uint64_t due = sdlFrameDueUs();
            waitUs = std::min(waitUs, due > now ? due - now : 0);
        }
        sdlWaitForEvent(std::max(1, static_cast<int>(waitUs / 1000)));
    }
    uint64_t spin = spinStretchUs();
    if (end > spin) sleepUntil(end - spin);
    while (sdlMicroseconds() < end) {
    }
    sdlInputWaited();
}

void backendNow(int &hours, int &minutes, int &seconds, int &hundredths, int &year, int &month,
                int &day)
{
    systemNow(hours, minutes, seconds, hundredths, year, month, day);
}
