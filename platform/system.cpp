// SPDX-License-Identifier: GPL-3.0-or-later
// The operating system's side of the program beyond its devices: the
// current directory, the separator of paths, the local time of day, and
// the hooks through which the program tells a backend what its pictures
// say and what happens in the game (both do nothing while no backend set
// them).
#include "platform/system.h"

#include "platform/backend.h"

#include <unistd.h>

#include <climits>
#include <ctime>
#include <string>

// Asks the system for the working directory and the local time, and hands game events and picture
// texts to a backend through two function pointers. Both pointers start null, and until they are
// set such notices are dropped.
std::string currentDirectory()
{
    std::string path(PATH_MAX, '\0');
    if (getcwd(path.data(), path.size()) == nullptr) return ".";
    // Cuts the zero padding, which would otherwise stay part of the string and spoil any name
    // appended to it.
    path.resize(path.find('\0'));
    return path;
}

char directorySeparator()
{
    return '/';
}

void pictureSays(const std::string &text)
{
    if (backendPictureSays != nullptr) backendPictureSays(text);
}

bool gameEventsWanted()
{
    return backendGameEvent != nullptr;
}

void gameEventHappened(const GameEvent &event)
{
    if (backendGameEvent != nullptr) backendGameEvent(event);
}

void systemNow(int &hours, int &minutes, int &seconds, int &hundredths, int &year, int &month,
               int &day)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    hours = local.tm_hour;
    minutes = local.tm_min;
    seconds = local.tm_sec;
    // Nanoseconds to hundredths, rounded down: 987654321 gives 98.
    hundredths = static_cast<int>(now.tv_nsec / 10000000);
    year = local.tm_year + 1900;
    month = local.tm_mon + 1;
    day = local.tm_mday;
}
