// placeholder, replaced by the SDL backend
#include "game/mainloop.h"
int main() { mainLoop(); }
