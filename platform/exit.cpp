// SPDX-License-Identifier: GPL-3.0-or-later
// The program's end: the backend writes what it must and closes its window
// (backend.h), then the process ends with the status, whatever the backend
// did.
#include "platform/backend.h"
#include "platform/system.h"

#include <cstdlib>

void exitProgram(int status)
{
    backendExit(status);
    std::_Exit(status);
}
