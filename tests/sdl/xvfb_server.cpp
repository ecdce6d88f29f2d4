// SPDX-License-Identifier: GPL-3.0-or-later
// A private Xvfb for the SDL backend's tests and benchmarks, started with
// -displayfd so that it picks a free display itself, and ended with the
// process that started it (xvfb_server.h).
#include "tests/sdl/xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

// Finds programs in PATH and runs one private X server as a child process for as long as its
// caller needs it. startXvfb forks, lets Xvfb choose a free display and reads its number back
// through a pipe. It fills in the XvfbServer and sets DISPLAY only after that number has arrived,
// so X clients must be opened after it returns true. stopXvfb takes the same struct back to end
// the child.
bool programInstalled(const std::string &name)
{
    const char *path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0) return true;
    }
    return false;
}

bool startXvfb(XvfbServer &server)
{
    if (!programInstalled("Xvfb")) return false;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return false;
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        close(pipeEnds[0]);
        // The server goes with its process, however that ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
        }
        std::string fd = std::to_string(pipeEnds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
               "-nolisten", "tcp", "-noreset", static_cast<char *>(nullptr));
        // Reached only when execlp fails. _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    // While the parent held its own copy of the write end, a child that died early would never
    // give end of file here, and poll would wait its full 10 seconds.
    close(pipeEnds[1]);
    // Xvfb writes the display number it took once it accepts clients.
    std::string number;
    pollfd ready{pipeEnds[0], POLLIN, 0};
    while (poll(&ready, 1, 10000) > 0) {
        char c;
        if (read(pipeEnds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(pipeEnds[0]);
    if (number.empty()) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return false;
    }
    server.pid = pid;
    server.display = ":" + number;
    setenv("DISPLAY", server.display.c_str(), 1);
    return true;
}

void stopXvfb(XvfbServer &server)
{
    // A pid of 0 means no server runs, which also makes a second stop harmless; kill with 0 would
    // signal the caller's whole process group.
    if (server.pid <= 0) return;
    kill(server.pid, SIGTERM);
    waitpid(server.pid, nullptr, 0);
    server.pid = 0;
}
