// SPDX-License-Identifier: GPL-3.0-or-later
// The program's waits, time of day and date. A wait goes to the pacing
// (pacing.h), which passes it in the backend's time (a window's real time,
// the twin's virtual time); the time of day is the backend's.
#include "platform/clock.h"
#include "platform/backend.h"
#include "platform/pacing.h"

void delayMs(unsigned ms)
{
    pacingDelay(ms);
}

TimeOfDay timeOfDay()
{
    TimeOfDay t{};
    CalendarDate d{};
    // One backendNow call fills both records; the date half is dropped here.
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
