// SPDX-License-Identifier: GPL-3.0-or-later
// The end of a game.
#pragma once

// Penalties, hall of fame, "Want A New Game ?"; leaves endChoice at newPlayers,
// samePlayers or backToTitle.
void finalScoring();
