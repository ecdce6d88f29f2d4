// SPDX-License-Identifier: GPL-3.0-or-later
// The game in a browser. The page has loaded the play folder from the
// browser's storage before this starts; the folder is given the installed
// data files (never over a hall of fame or settings file), and the program
// runs there as the real game runs in its current directory.
#include <unistd.h>

#include <string>
#include <vector>

#include "app/mainloop.h"
#include "game/record.h"
#include "platform/web/seed.h"
#include "platform/web/web_backend.h"

int main()
{
    webStartBackend();
    // The files the program rewrites; every other data file it only reads.
    const std::vector<std::string> writtenFiles = {"HALL2.SCR", "HALL3.SCR", "HALL4.SCR",
                                                   "KORVELIN.INI"};
    if (seedPlayFolder("/data", "/play", writtenFiles)) webPersistFiles();
    if (chdir("/play") != 0) return 1;
    // A test reads the game's record as the headless twin writes it.
    if (webTestMode() != 0) startRecord("/record.jsonl");
    mainLoop();
}
