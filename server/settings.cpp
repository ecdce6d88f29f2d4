// The server's command line into its Settings record, and the play folder.
#include "server/settings.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

void logLine(const std::string &text)
{
    std::fprintf(stderr, "korvelin-server: %s\n", text.c_str());
}

bool seedPlayFolder(const Settings &settings)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(settings.playFolder, error);
    if (!fs::is_directory(settings.playFolder)) return false;
    if (settings.dataFolder.empty()) return true;
    for (const fs::directory_entry &entry : fs::directory_iterator(settings.dataFolder, error)) {
        if (!entry.is_regular_file()) continue;
        fs::path to = fs::path(settings.playFolder) / entry.path().filename();
        if (!fs::exists(to)) fs::copy_file(entry.path(), to, error);
    }
    return true;
}

void usage()
{
    std::fprintf(
        stderr,
        "usage: korvelin-server --play FOLDER --site FOLDER... [--data FOLDER] [--room PROGRAM]\n"
        "         [--address 127.0.0.1] [--port 8080] [--records FOLDER] [--rooms N]\n"
        "         [--idle-seconds N] [--allow-origin ORIGIN]...\n");
}

namespace
{

bool wholeNumber(const std::string &text, long &number)
{
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    number = std::strtol(text.c_str(), nullptr, 10);
    return true;
}

} // namespace

bool readSettings(Settings &settings, int argc, char **argv)
{
    std::string self = std::filesystem::canonical("/proc/self/exe").parent_path().string();
    settings.roomProgram = self + "/korvelin-room";
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        if (i + 1 >= argc) return false;
        std::string value = argv[++i];
        long number = 0;
        bool numeric = wholeNumber(value, number);
        if (name == "--address")
            settings.address = value;
        else if (name == "--port" && numeric && number <= 65535)
            settings.port = static_cast<unsigned short>(number);
        else if (name == "--play")
            settings.playFolder = value;
        else if (name == "--site")
            settings.siteFolders.push_back(value);
        else if (name == "--data")
            settings.dataFolder = value;
        else if (name == "--room")
            settings.roomProgram = value;
        else if (name == "--records")
            settings.recordFolder = value;
        else if (name == "--rooms" && numeric && number > 0)
            settings.mostRooms = static_cast<size_t>(number);
        else if (name == "--idle-seconds" && numeric)
            settings.idleSeconds = static_cast<int>(number);
        else if (name == "--allow-origin")
            settings.origins.push_back(value);
        else
            return false;
    }
    if (settings.playFolder.empty() || settings.siteFolders.empty()) return false;
    settings.playFolder = std::filesystem::absolute(settings.playFolder).string();
    if (!settings.recordFolder.empty())
        settings.recordFolder = std::filesystem::absolute(settings.recordFolder).string();
    return true;
}
