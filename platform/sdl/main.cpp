// SPDX-License-Identifier: GPL-3.0-or-later
// The real game: a window through SDL. Everything it needs is in its
// current directory; the command line only asks for the usage or the
// version, and the environment only chooses the display.
#include <cstdio>
#include <string>

#include "app/mainloop.h"
#include "platform/sdl/sdl_backend.h"

namespace
{

constexpr const char *usage = "Usage: korvelin [--help | --version]\n";

// --help and --version are answered on standard output with status 0;
// anything else is refused with the usage line and status 2.
int answerCommandLine(int argc, char **argv)
{
    std::string option = argv[1];
    if (argc == 2 && option == "--version") {
        std::printf("korvelin %s\n", KORVELIN_VERSION);
        return 0;
    }
    if (argc == 2 && option == "--help") {
        std::printf("%s"
                    "Korvelin %s, an arithmetic tile board game for two to four players.\n"
                    "Started without options, it plays in the current folder, which holds its\n"
                    "data files; the launcher korvelin gives each player a play folder of its\n"
                    "own. See korvelin(6).\n"
                    "  --help     show this text and end\n"
                    "  --version  show the version and end\n",
                    usage, KORVELIN_VERSION);
        return 0;
    }
    if (argc == 2 && !option.empty() && option[0] == '-')
        std::fprintf(stderr, "korvelin: unknown option %s\n", option.c_str());
    else
        std::fprintf(stderr, "korvelin: the game takes no arguments\n");
    std::fputs(usage, stderr);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1) return answerCommandLine(argc, argv);
    sdlSetHints();
    // Without a display the game would wait unseen; it says why and ends.
    std::string whyNot;
    if (!sdlStartVideo(whyNot)) {
        std::fprintf(stderr, "korvelin: cannot open a window: %s\n", whyNot.c_str());
        return 1;
    }
    // Opened now, so that the first tone starts on time.
    sdlOpenSpeaker();
    mainLoop();
}
