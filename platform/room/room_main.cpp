// korvelin-room: the whole program for a room of players in browsers. The
// server starts one in its play folder for each room, with the link on
// descriptor 3; the program runs there as the real game runs in its current
// directory.
//   korvelin-room [--record FILE]
// The record is the game record the headless twin writes, for a referee.
#include <cstdio>
#include <cstring>

#include "app/mainloop.h"
#include "game/record.h"
#include "platform/room/link.h"
#include "platform/room/room_backend.h"

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--record") == 0 && i + 1 < argc) {
            if (startRecord(argv[++i]) == nullptr) {
                std::perror(argv[i]);
                return 2;
            }
        } else {
            std::fprintf(stderr, "usage: korvelin-room [--record FILE]\n");
            return 2;
        }
    }
    roomStartBackend(roomLinkDescriptor);
    mainLoop();
}
