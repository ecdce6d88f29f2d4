// placeholder, replaced by the headless backend
#include "game/mainloop.h"
int main() { mainLoop(); }
