// SPDX-License-Identifier: GPL-3.0-or-later
// Every mutable global of the front end, and its reset.
#include "frontend/state.h"

#include "platform/graphics.h"

std::string typedDirectory;
int lastGraphResult = grOk;
std::string lastDriverDirectory;

void resetFrontendLayer()
{
    typedDirectory.clear();
    lastGraphResult = grOk;
    lastDriverDirectory.clear();
}
