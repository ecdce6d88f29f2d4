// SPDX-License-Identifier: GPL-3.0-or-later
// Millisecond waits, the time of day and the date.
#pragma once

#include <cstdint>

// Waits ms milliseconds; the window stays responsive meanwhile.
void delayMs(unsigned ms);

struct TimeOfDay {
    int hours, minutes, seconds, hundredths;
};
struct CalendarDate {
    int year, month, day; // month 1..12, day 1..31
};
TimeOfDay timeOfDay();
CalendarDate todayDate();
