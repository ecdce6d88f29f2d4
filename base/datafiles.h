// SPDX-License-Identifier: GPL-3.0-or-later
// Access to the data files through one shared text-file object.
//
// Opening never stops the program; the first failed read or write does:
// 104 reading a file that did not open, 105 writing one, 106 a number that
// is not decimal, the failure's own number otherwise. Before it stops, one
// line naming the file and the status goes to the terminal. Reading past
// the end gives an empty text or 0. A file opened for writing replaces the
// old one only when it is closed complete, so a failed write never loses it.
#pragma once

#include <string>

#include "platform/files.h"

struct TextFile {
    OpenFile opened;      // the platform's file: its stream, and while writing the new file
    std::string path;     // the name the program asked for
    bool open = false;    // the last open succeeded and the file is not closed yet
    bool writing = false; // the last open was for writing
};

// The two records below are defined in base/state.cpp and reset by
// resetBaseLayer (base/state.h).

// The one file object that every data file goes through in turn; lives for
// the whole run, each user opens, reads or writes and closes it before the
// next.
extern TextFile dataFile;

// Prefix of every data file name; ends with the directory separator. Set by
// startUp at every start-up pass (the current directory, or the directory
// typed at the driver prompt), and changed by that prompt while it runs.
extern std::string dataDirectory;

// "OK", "File ~N~O~T Found", ... for an open's failure number.
std::string fileMessage(int number);
std::string openForReading(TextFile &file, const std::string &directory, const std::string &name);
std::string openForWriting(TextFile &file, const std::string &directory, const std::string &name);
// One line, its first maxLength characters (the rest is skipped).
std::string readLine(TextFile &file, int maxLength = 255);
// A decimal number: blanks and line ends before it are skipped, it ends at
// the next blank or line end, the rest of the line is skipped.
long readNumberLine(TextFile &file);
// The text and CR LF.
void writeLine(TextFile &file, const std::string &text);
void closeFile(TextFile &file);
// Prints the line and ends the program with the status.
[[noreturn]] void fileFailure(const TextFile &file, int status);
