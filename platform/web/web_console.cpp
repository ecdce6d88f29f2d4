// SPDX-License-Identifier: GPL-3.0-or-later
// The text console is a panel of the page that shows the console model's
// 80 x 25 cells. A page has no terminal to type into: the one line the
// program could ask for (another data directory) reads as end of input.
#include "platform/web/web_backend.h"

#include "platform/backend.h"

void backendConsoleClear()
{
    webMarkConsoleChanged();
}

void backendConsoleWrite(int, int, int, const std::string &)
{
    webMarkConsoleChanged();
}

void backendConsoleScroll()
{
    webMarkConsoleChanged();
}

void backendConsoleClearLine(int, int)
{
    webMarkConsoleChanged();
}

bool backendConsoleReadLine(std::string &)
{
    webShowConsoleIfChanged();
    return false;
}
