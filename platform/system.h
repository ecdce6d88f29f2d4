// SPDX-License-Identifier: GPL-3.0-or-later
// What the program needs of the operating system beyond its devices.
#pragma once

#include <string>

// The current directory, without a final separator unless it is the root.
std::string currentDirectory();
// The separator of directory names on this system.
char directorySeparator();
// Ends the program with the exit status; never returns.
[[noreturn]] void exitProgram(int status);
// What happens in a game, told as it happens to a backend that follows the
// game (a room tells its server who may act). The game's record is written
// at the same moments; the backend never reads game memory or record lines.
enum class GameEventKind {
    playersEntered, // a new game's board is laid out for the players entered
    turnBegan,      // player is to act (a computer opponent or a person)
    turnEnded,      // player's turn has ended, the rack refilled
    gameScored,     // the game is over and its penalties counted
    gameEnded,      // the program left the game (quit, a solo game ended)
};
struct GameEvent {
    GameEventKind kind = GameEventKind::playersEntered;
    int player = 0;        // turnBegan, turnEnded: 1..4; 0 otherwise
    bool computer = false; // turnBegan: the player is a computer opponent
    int players = 0;       // playersEntered: how many players entered, 2..4
    // turnBegan, turnEnded: the player's name and score, for a page that
    // says whose turn it is and the scores in words.
    std::string name;
    int score = 0;
};
// False unless a backend follows the game; then a caller need not describe
// anything.
bool gameEventsWanted();
void gameEventHappened(const GameEvent &event);
// The words the picture's message now shows, for a backend that can also
// put them in words of its own (a page's text for a screen reader).
void pictureSays(const std::string &text);
