// SPDX-License-Identifier: GPL-3.0-or-later
// The text console is a panel of the page that shows the console model's
// 80 x 25 cells. A page has no terminal to type into: the one line the
// program could ask for (another data directory) reads as end of input.
#include "platform/web/web_backend.h"

#include "platform/backend.h"
#include "platform/console_model.h"

// A run's text needs only its quotes and backslashes escaped: the console's
// characters hold no control character.
std::string webConsoleJson()
{
    std::string json = "[";
    for (int row = 1; row <= consoleRows; ++row) {
        json += row > 1 ? ",[" : "[";
        const int end = consoleRowLength(row);
        for (int column = 1; column <= end; ++column) {
            const int colour = consoleModel.colours[row][column];
            if (column == 1 || colour != consoleModel.colours[row][column - 1]) {
                if (column > 1) json += "\"],";
                json += "[" + std::to_string(colour) + ",\"";
            }
            const uint8_t c = consoleModel.chars[row][column];
            if (c == '"' || c == '\\') json += '\\';
            appendConsoleChar(json, c);
        }
        json += end > 0 ? "\"]]" : "]";
    }
    return json + "]";
}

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
