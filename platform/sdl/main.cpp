// The real game: a window through SDL. It reads no command line and no
// environment; everything it needs is in its current directory.
#include "app/mainloop.h"
#include "platform/sdl/sdl_backend.h"

int main()
{
    sdlStartBackend();
    mainLoop();
}
