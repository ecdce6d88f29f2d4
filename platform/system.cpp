#include "platform/system.h"

#include "platform/backend.h"

#include <unistd.h>

#include <climits>
#include <string>

std::string currentDirectory()
{
    std::string path(PATH_MAX, '\0');
    if (getcwd(path.data(), path.size()) == nullptr) return ".";
    path.resize(path.find('\0'));
    return path;
}

char directorySeparator() { return '/'; }

void (*backendGameEvent)(const std::string &line) = nullptr;

bool gameEventsWanted() { return backendGameEvent != nullptr; }

void gameEventHappened(const std::string &line)
{
    if (backendGameEvent != nullptr) backendGameEvent(line);
}
