// SPDX-License-Identifier: GPL-3.0-or-later
// korvelin-room: the whole program for a room of players in browsers. The
// server starts one in its play folder for each room, with the link on
// descriptor 3; the program runs there as the real game runs in its current
// directory.
//   korvelin-room [--record FILE] [--listen PATH] [--idle-seconds N]
// The record is the game record the headless twin writes, for a referee.
// With --listen the room keeps a listening socket at PATH where a server
// that comes after its first one takes it over; without, it ends with its
// first server. A room with no server ends after the idle time (300 s).
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/mainloop.h"
#include "game/record.h"
#include "platform/room/link.h"
#include "platform/room/room_backend.h"

namespace
{

// A listening socket at path, for this process alone (the server's user);
// a socket left there by a room before this one is replaced. -1 on failure.
int listenAt(const char *path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::strlen(path) >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::strcpy(address.sun_path, path);
    int listener = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (listener < 0) return -1;
    unlink(path);
    mode_t before = umask(0077);
    bool bound = bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    umask(before);
    if (!bound || listen(listener, 4) != 0) {
        close(listener);
        return -1;
    }
    return listener;
}

bool seconds(const char *text, int &value)
{
    char *end = nullptr;
    long number = std::strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || number < 1 || number > 86400) return false;
    value = static_cast<int>(number);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    int listener = -1, idleSeconds = 300;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--record") == 0 && i + 1 < argc) {
            if (startRecord(argv[++i]) == nullptr) {
                std::perror(argv[i]);
                return 2;
            }
        } else if (std::strcmp(argv[i], "--listen") == 0 && i + 1 < argc && listener < 0) {
            listener = listenAt(argv[++i]);
            if (listener < 0) {
                std::perror(argv[i]);
                return 2;
            }
        } else if (std::strcmp(argv[i], "--idle-seconds") == 0 && i + 1 < argc &&
                   seconds(argv[i + 1], idleSeconds)) {
            ++i;
        } else {
            std::fprintf(
                stderr,
                "usage: korvelin-room [--record FILE] [--listen PATH] [--idle-seconds N]\n");
            return 2;
        }
    }
    roomStartBackend(roomLinkDescriptor, listener, idleSeconds);
    mainLoop();
}
