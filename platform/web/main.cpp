// The game in a browser. The page has loaded the play folder from the
// browser's storage before this starts; the folder is given the installed
// data files (never over a hall of fame or settings file), and the program
// runs there as the real game runs in its current directory.
#include <unistd.h>

#include "game/mainloop.h"
#include "platform/web/seed.h"
#include "platform/web/web_backend.h"

int main()
{
    if (seedPlayFolder("/data", "/play")) webPersistFiles();
    if (chdir("/play") != 0) return 1;
    webStartBackend();
    mainLoop();
}
