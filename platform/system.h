// SPDX-License-Identifier: GPL-3.0-or-later
// What the program needs of the operating system beyond its devices.
#pragma once

#include <string>
#include <vector>

// The current directory, without a final separator unless it is the root.
std::string currentDirectory();
// The separator of directory names on this system.
char directorySeparator();
// Ends the program with the exit status; never returns.
[[noreturn]] void exitProgram(int status);
// What happens in a game, told as it happens to a backend that follows the
// game (a room tells its server who may act; a page puts the game in words
// for a player who cannot see the picture). The game's record is written
// at the same moments where it has a line for them; the backend never reads
// game memory or record lines.
enum class GameEventKind {
    playersEntered, // a new game's board is laid out for the players entered
    turnBegan,      // player is to act (a computer opponent or a person)
    turnEnded,      // player's turn has ended, the rack refilled
    gameScored,     // the game is over and its penalties counted
    gameEnded,      // the program left the game (quit, a solo game ended)
    // The course of a turn, for words only: nothing of who may act.
    tilePlaced,    // player put tile on (column, row) for points, score counted
    bonusWon,      // player won the 50-point bonus, score counted
    newTileTaken,  // player took tile from the bag into the rack
    tileGivenBack, // player gave tile back to the bag
    turnPassed,    // player's turn ends with nothing placed or given back
    hallShown,     // the hall of fame of players-player games is shown
};
struct GameEvent {
    GameEventKind kind = GameEventKind::playersEntered;
    int player = 0;        // turnBegan ... turnPassed: 1..4; 0 otherwise
    bool computer = false; // turnBegan: the player is a computer opponent
    int players = 0;       // playersEntered, hallShown: how many players, 2..4
    // The player's name and score, for a page that says whose turn it is
    // and the scores in words.
    std::string name;
    int score = 0;
    // Every player of the game in number order, names and scores as they
    // stand after the event; for hallShown the table's entries, best first.
    std::vector<std::string> names;
    std::vector<int> scores;
    // The player's rack slots 1..7 after the event, -1 for an empty slot.
    std::vector<int> rack;
    // tilePlaced, newTileTaken, tileGivenBack: the tile; tilePlaced: its
    // square and the points the placement scored (a bonus apart).
    int tile = -1;
    int column = 0, row = 0;
    int points = 0;
};
// False unless a backend follows the game; then a caller need not describe
// anything.
bool gameEventsWanted();
void gameEventHappened(const GameEvent &event);
// The words the picture's message now shows, for a backend that can also
// put them in words of its own (a page's text for a screen reader).
void pictureSays(const std::string &text);
