// The game in a browser. The page has loaded the play folder from the
// browser's storage before this starts; the folder is given the installed
// data files it does not yet hold, so a hall of fame or settings file is
// never overwritten, and the program runs there as the real game runs in
// its current directory.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/mainloop.h"
#include "game/record.h"
#include "platform/web/web_backend.h"

namespace {

const char *const installedFolder = "/data";
const char *const playFolder = "/play";

bool copyFile(const std::string &from, const std::string &to)
{
    std::FILE *in = std::fopen(from.c_str(), "rb");
    if (in == nullptr) return false;
    std::FILE *out = std::fopen(to.c_str(), "wb");
    bool ok = out != nullptr;
    char buffer[4096];
    size_t count = 0;
    while (ok && (count = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        ok = std::fwrite(buffer, 1, count, out) == count;
    std::fclose(in);
    if (out != nullptr && std::fclose(out) != 0) ok = false;
    if (!ok) std::remove(to.c_str());
    return ok;
}

// True when a file was added.
bool seedPlayFolder()
{
    DIR *installed = opendir(installedFolder);
    if (installed == nullptr) return false;
    bool added = false;
    while (dirent *entry = readdir(installed)) {
        std::string name = entry->d_name;
        std::string from = std::string(installedFolder) + "/" + name;
        std::string to = std::string(playFolder) + "/" + name;
        struct stat info {};
        if (stat(from.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        if (stat(to.c_str(), &info) == 0) continue;
        if (copyFile(from, to)) added = true;
    }
    closedir(installed);
    return added;
}

} // namespace

int main()
{
    webStartBackend();
    if (seedPlayFolder()) webPersistFiles();
    if (chdir(playFolder) != 0) return 1;
    // A test reads the game's record as the headless twin writes it.
    if (webTestMode() != 0) startRecord("/record.jsonl");
    mainLoop();
}
