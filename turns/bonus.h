// SPDX-License-Identifier: GPL-3.0-or-later
// The 50-point bonus for seven placements in one turn.
#pragma once

// After every counted placement: the 50-point bonus at the seventh.
void checkBonus();
