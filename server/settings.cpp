// SPDX-License-Identifier: GPL-3.0-or-later
// The server's command line into its Settings record, and the play folder.
#include "server/settings.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

// Turns argv into a Settings record, fills the play folder from it and writes the program's log
// lines. readSettings stores each option as it meets it and gives up at the first one it cannot
// take. seedPlayFolder works from the paths in the record, so the record has to be filled first.
// Log text goes through logLine to the error output; logRefusal stands in front of it with a limit
// whose counters live in the ServerThread it is given.
void logLine(const std::string &text)
{
    std::fprintf(stderr, "korvelin-server: %s\n", text.c_str());
}

// Counts refusals in windows of at least a second. With 50 in one window, 20 are printed and
// leftOut reaches 30; the first refusal after that window prints "30 more not shown" and then its
// own line. No timer prints the sum, so it waits for that next refusal. The counters are changed
// without a lock, so a thread must pass its own record.
void logRefusal(ServerThread &thread, const std::string &what, int serial, const std::string &peer)
{
    RefusalLog &log = thread.refusals;
    // A flood of refusals is summed up, not written line by line.
    constexpr int mostLinesASecond = 20;
    const auto now = SteadyClock::now();
    if (now - log.second >= std::chrono::seconds(1)) {
        if (log.leftOut > 0) logLine("refused: " + std::to_string(log.leftOut) + " more not shown");
        log.second = now;
        log.logged = 0;
        log.leftOut = 0;
    }
    if (log.logged >= mostLinesASecond) {
        log.leftOut += 1;
        return;
    }
    log.logged += 1;
    std::string line = "refused: " + what;
    // Serial 0 stands for a connection that is in no room yet.
    if (serial > 0) line += ", room " + std::to_string(serial);
    if (!peer.empty()) line += ", from " + peer;
    logLine(line);
}

// True means that the folder is there, not that each copy succeeded: copy errors land in a
// variable that is not looked at.
bool seedPlayFolder(const Settings &settings)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(settings.playFolder, error);
    // The folder itself decides, not the result of creating it, as create_directories also returns
    // false for a folder that already existed.
    if (!fs::is_directory(settings.playFolder)) return false;
    if (settings.dataFolder.empty()) return true;
    for (const fs::directory_entry &entry : fs::directory_iterator(settings.dataFolder, error)) {
        // Only the top level is copied; subfolders are passed over.
        if (!entry.is_regular_file()) continue;
        fs::path to = fs::path(settings.playFolder) / entry.path().filename();
        if (!fs::exists(to)) fs::copy_file(entry.path(), to, error);
    }
    return true;
}

// This text is kept by hand beside the chain in readSettings, so an option added there must be
// added here too.
void usage(std::FILE *to)
{
    std::fprintf(
        to,
        "usage: korvelin-server --play FOLDER --site FOLDER... [--data FOLDER] [--room PROGRAM]\n"
        "         [--address 127.0.0.1] [--port 8080] [--records FOLDER] [--rooms N]\n"
        "         [--idle-seconds N] [--allow-origin ORIGIN]... [--host NAME]...\n"
        "         [--proxy ADDRESS]...\n"
        "         [--unjoined-seconds N] [--stand-in-seconds N] [--hello-seconds N]\n"
        "         [--write-seconds N] [--connections N] [--connections-per-address N]\n"
        "         [--rooms-per-address N] [--seat-queue-bytes N] [--queue-bytes N]\n"
        "         [--watchers N] [--room-hellos N] [--most-lag-ms N] [--most-shard-percent N]\n"
        "         [--threads N]\n"
        "         [--check]\n");
}

namespace
{

// Takes digits only, so "-1", "+5" and " 5" are refused and "007" gives 7. Nine digits at most
// keep the number at or below 999999999, which fits an int, so strtol cannot overflow and neither
// can the casts in readSettings. On false, number is left as it was.
bool wholeNumber(const std::string &text, long &number)
{
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    number = std::strtol(text.c_str(), nullptr, 10);
    return true;
}

} // namespace

// An option given twice keeps its last value, except those that add to a list (--site,
// --allow-origin, --host, --proxy). On false the record may already be partly filled.
bool readSettings(Settings &settings, int argc, char **argv)
{
    // The running program's real path, so that the room program is looked for beside it whatever
    // the working directory is; --room replaces this default.
    std::string self = std::filesystem::canonical("/proc/self/exe").parent_path().string();
    settings.roomProgram = self + "/korvelin-room";
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        // The one option without a value, so it is handled before the next argument is taken as
        // one.
        if (name == "--check") {
            settings.checkOnly = true;
            continue;
        }
        if (i + 1 >= argc) return false;
        std::string value = argv[++i];
        long number = 0;
        // Each value is tried as a number, but only the branches that need one look at the result.
        // A value out of range fails its branch and falls to the last else: --port 70000 is
        // numeric but above 65535, matches nothing further down and gives false.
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
        else if (name == "--idle-seconds" && numeric && number >= 1 && number <= mostIdleSeconds)
            settings.idleSeconds = static_cast<int>(number);
        else if (name == "--idle-seconds") {
            // Every room would refuse it and end at once.
            logLine("--idle-seconds must be from 1 to " + std::to_string(mostIdleSeconds));
            return false;
        } else if (name == "--allow-origin")
            settings.origins.push_back(value);
        else if (name == "--host" && !value.empty())
            settings.hosts.push_back(value);
        else if (name == "--proxy" && !value.empty())
            settings.proxies.push_back(value);
        else if (name == "--unjoined-seconds" && numeric)
            settings.unjoinedSeconds = static_cast<int>(number);
        else if (name == "--stand-in-seconds" && numeric)
            settings.standInSeconds = static_cast<int>(number);
        else if (name == "--hello-seconds" && numeric && number > 0)
            settings.helloSeconds = static_cast<int>(number);
        else if (name == "--write-seconds" && numeric && number > 0)
            settings.writeSeconds = static_cast<int>(number);
        else if (name == "--connections" && numeric && number > 0)
            settings.mostConnections = static_cast<size_t>(number);
        else if (name == "--connections-per-address" && numeric && number > 0)
            settings.mostPerAddress = static_cast<size_t>(number);
        else if (name == "--rooms-per-address" && numeric && number > 0)
            settings.mostRoomsPerAddress = static_cast<size_t>(number);
        else if (name == "--seat-queue-bytes" && numeric && number > 0)
            settings.mostQueuedBytes = static_cast<size_t>(number);
        else if (name == "--queue-bytes" && numeric && number > 0)
            settings.mostServerQueuedBytes = static_cast<size_t>(number);
        else if (name == "--room-hellos" && numeric && number > 0)
            settings.roomHellosPerSecond = static_cast<double>(number);
        else if (name == "--watchers" && numeric)
            settings.mostWatchers = static_cast<int>(number);
        else if (name == "--most-lag-ms" && numeric && number > 0)
            settings.mostLagMilliseconds = static_cast<int>(number);
        else if (name == "--most-shard-percent" && numeric && number > 0 && number <= 100)
            settings.mostShardPercent = static_cast<double>(number);
        else if (name == "--threads" && numeric && number > 0 && number <= 64)
            settings.threads = static_cast<int>(number);
        else
            return false;
    }
    // Both are required even with --check.
    if (settings.playFolder.empty() || settings.siteFolders.empty()) return false;
    // Made absolute against the present working directory, so a later change of directory does not
    // move them.
    settings.playFolder = std::filesystem::absolute(settings.playFolder).string();
    // An empty record folder must stay empty, since checkSettings reads that as none being wanted.
    if (!settings.recordFolder.empty())
        settings.recordFolder = std::filesystem::absolute(settings.recordFolder).string();
    return true;
}
