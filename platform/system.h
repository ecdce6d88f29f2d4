// What the program needs of the operating system beyond its devices.
#pragma once

#include <string>

// The current directory, without a final separator unless it is the root.
std::string currentDirectory();
// The separator of directory names on this system.
char directorySeparator();
// Ends the program with the exit status; never returns.
[[noreturn]] void exitProgram(int status);
// The game's record as it happens, one JSON line an event (game, turn,
// turnend, end ...), for a backend that follows the game to know who is to
// act. gameEventsWanted is false unless one does, and then nothing need be
// written for it.
bool gameEventsWanted();
void gameEventHappened(const std::string &line);
// The words the picture's message now shows, for a backend that can also
// put them in words of its own (a page's text for a screen reader).
void pictureSays(const std::string &text);
