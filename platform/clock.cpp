// SPDX-License-Identifier: GPL-3.0-or-later
// The program's waits, time of day and date, its speaker and its end, each
// handed to the backend (backend.h): the backend decides how a wait passes
// (a window's real time, the twin's virtual time) and how a run ends.
#include "platform/clock.h"
#include "platform/backend.h"
#include "platform/pacing.h"
#include "platform/speaker.h"
#include "platform/system.h"

#include <cstdlib>

void delayMs(unsigned ms)
{
    pacingDelay(ms);
}

TimeOfDay timeOfDay()
{
    TimeOfDay t{};
    CalendarDate d{};
    backendNow(t.hours, t.minutes, t.seconds, t.hundredths, d.year, d.month, d.day);
    return t;
}

CalendarDate todayDate()
{
    TimeOfDay t{};
    CalendarDate d{};
    backendNow(t.hours, t.minutes, t.seconds, t.hundredths, d.year, d.month, d.day);
    return d;
}

void toneOn(int frequency)
{
    backendToneOn(frequency);
}
void toneOff()
{
    backendToneOff();
}

void exitProgram(int status)
{
    backendExit(status);
    std::_Exit(status);
}
