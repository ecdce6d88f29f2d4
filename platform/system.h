// What the program needs of the operating system beyond its devices.
#pragma once

#include <string>

// The current directory, without a final separator unless it is the root.
std::string currentDirectory();
// The separator of directory names on this system.
char directorySeparator();
// Ends the program with the exit status; never returns.
[[noreturn]] void exitProgram(int status);
