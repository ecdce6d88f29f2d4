// SPDX-License-Identifier: GPL-3.0-or-later
// Every mutable global of the base layer, and its reset.
#include "base/state.h"

#include "base/datafiles.h"
#include "base/settings.h"
#include "platform/files.h"

TextFile dataFile;
std::string dataDirectory;
std::string speedName;
bool soundOn = true;
Pacing pacing;

void resetBaseLayer()
{
    fileClose(dataFile.opened); // a file being written leaves no temporary
    dataFile = TextFile{};
    dataDirectory.clear();
    speedName.clear();
    soundOn = true;
    pacing = Pacing{};
}
