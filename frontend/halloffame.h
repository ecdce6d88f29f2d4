// SPDX-License-Identifier: GPL-3.0-or-later
// The hall of fame on the screen: the players who enter it at the end of a
// game, and the table shown over the board.
#pragma once

// Each human player whose final score qualifies enters the table of the
// game's number of players, which is rewritten for each of them.
void enterHallOfFame();
// The table over the board until HALL OF FAME is clicked again.
void showHallOfFame();
