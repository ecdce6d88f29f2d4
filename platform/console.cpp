// SPDX-License-Identifier: GPL-3.0-or-later
// The 80 x 25 text console: the model of cells and cursor, shown through the
// backend's console hooks.
#include "platform/console.h"
#include "platform/backend.h"
#include "platform/console_model.h"

#include <cstring>

namespace
{

void blankCells(int row, int fromColumn)
{
    for (int column = fromColumn; column <= consoleColumns; ++column) {
        consoleModel.chars[row][column] = ' ';
        consoleModel.colours[row][column] = 7;
    }
}

void scrollUp()
{
    for (int row = 1; row < consoleRows; ++row) {
        std::memcpy(consoleModel.chars[row], consoleModel.chars[row + 1],
                    sizeof consoleModel.chars[row]);
        std::memcpy(consoleModel.colours[row], consoleModel.colours[row + 1],
                    sizeof consoleModel.colours[row]);
    }
    blankCells(consoleRows, 1);
    backendConsoleScroll();
}

// To the start of the next row, scrolling when the cursor is on the last one.
void newRow()
{
    consoleModel.column = 1;
    if (consoleModel.row < consoleRows)
        consoleModel.row += 1;
    else
        scrollUp();
}

} // namespace

void textClear()
{
    for (int row = 1; row <= consoleRows; ++row)
        blankCells(row, 1);
    consoleModel.column = 1;
    consoleModel.row = 1;
    backendConsoleClear();
}

void textGoto(int column, int row)
{
    if (column < 1 || column > consoleColumns || row < 1 || row > consoleRows) return;
    consoleModel.column = column;
    consoleModel.row = row;
}

// A full row's cursor still stands on its last cell until something follows.
void textClearLine()
{
    int column = consoleModel.column > consoleColumns ? consoleColumns : consoleModel.column;
    blankCells(consoleModel.row, column);
    backendConsoleClearLine(column, consoleModel.row);
}

void textColour(int colour)
{
    consoleModel.colour = colour & 31;
}

// The wrap waits for the character after a full row, so that filling the
// last row does not scroll the screen before anything else is written.
void textWrite(const std::string &text)
{
    std::string run;
    int runColumn = consoleModel.column;
    auto flush = [&] {
        if (!run.empty())
            backendConsoleWrite(runColumn, consoleModel.row, consoleModel.colour, run);
        run.clear();
    };
    for (char c : text) {
        if (consoleModel.column > consoleColumns) {
            flush();
            newRow();
        }
        if (run.empty()) runColumn = consoleModel.column;
        consoleModel.chars[consoleModel.row][consoleModel.column] = static_cast<uint8_t>(c);
        consoleModel.colours[consoleModel.row][consoleModel.column] =
            static_cast<uint8_t>(consoleModel.colour);
        run += c;
        consoleModel.column += 1;
    }
    flush();
}

// The backend echoes what the user types; the model only follows the Enter.
std::string textReadLine(int maxLength)
{
    std::string line;
    if (!backendConsoleReadLine(line)) line.clear();
    if (maxLength < 0) maxLength = 0;
    if (line.size() > static_cast<size_t>(maxLength)) line.resize(static_cast<size_t>(maxLength));
    newRow();
    return line;
}

void appendConsoleChar(std::string &out, uint8_t c)
{
    if (c == 205) {
        out += "\xE2\x95\x90";
    } else if (c < 32 || c == 127 || (c >= 128 && c < 160)) {
        out += ' ';
    } else if (c < 128) {
        out += static_cast<char>(c);
    } else {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

int consoleRowLength(int row)
{
    int end = consoleColumns;
    while (end > 0 && consoleModel.chars[row][end] == ' ')
        --end;
    return end;
}
