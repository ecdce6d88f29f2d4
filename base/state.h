// SPDX-License-Identifier: GPL-3.0-or-later
// The base layer's state in one place. Its records are declared where their
// users look for them (dataFile and dataDirectory in datafiles.h; speedName,
// soundOn and pacing in settings.h) and all defined in state.cpp, beside the
// one reset that gives each back the value it has when the program starts.
#pragma once

// Back to the start of a run: no data file open (a replacement under way is
// dropped, the old file kept), no data directory, no speed word, sound on,
// the pace not yet calibrated.
void resetBaseLayer();
