// SPDX-License-Identifier: GPL-3.0-or-later
// A returning player's folder keeps the hall of fame and the settings, and
// gets the instructions, the tile pictures and the font of a new release.
#include "platform/web/seed.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

// Brings the play folder up to date with the installed one, file by file, and reports whether
// anything was replaced or added. A file already there stays if its name is on the caller's list
// or its bytes match. Others are copied under a partial name and then renamed, so a failed copy
// leaves the old file whole.
bool isWritten(const std::string &name, const std::vector<std::string> &writtenFiles)
{
    for (const std::string &written : writtenFiles)
        if (name == written) return true;
    return false;
}

bool readWhole(const std::string &path, std::string &content)
{
    std::FILE *in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) return false;
    content.clear();
    char buffer[4096];
    size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        content.append(buffer, count);
    // A count of zero means either the end or an error; only ferror tells them apart.
    bool ok = std::ferror(in) == 0;
    std::fclose(in);
    return ok;
}

bool sameContent(const std::string &a, const std::string &b)
{
    std::string first, second;
    // An unreadable file counts as different, so the caller tries to copy it afresh.
    return readWhole(a, first) && readWhole(b, second) && first == second;
}

} // namespace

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
    // A read that stopped early is no copy.
    if (std::ferror(in) != 0) ok = false;
    std::fclose(in);
    // Closing flushes the last buffered bytes, so a full disk may show only here.
    if (out != nullptr && std::fclose(out) != 0) ok = false;
    if (!ok) std::remove(to.c_str());
    return ok;
}

bool seedPlayFolder(const std::string &installedFolder, const std::string &playFolder,
                    const std::vector<std::string> &writtenFiles)
{
    DIR *installed = opendir(installedFolder.c_str());
    if (installed == nullptr) return false;
    bool changed = false;
    while (dirent *entry = readdir(installed)) {
        std::string name = entry->d_name;
        std::string from = installedFolder + "/" + name;
        std::string to = playFolder + "/" + name;
        struct stat info {
        };
        // This also passes over the entries "." and "..", which are directories.
        if (stat(from.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        if (stat(to.c_str(), &info) == 0 &&
            (isWritten(name, writtenFiles) || sameContent(from, to)))
            continue;
        // The partial file lies in the play folder itself, since rename cannot cross file systems.
        std::string partial = playFolder + "/." + name + ".partial";
        if (!copyFile(from, partial)) continue;
        if (std::rename(partial.c_str(), to.c_str()) == 0)
            changed = true;
        else
            std::remove(partial.c_str());
    }
    closedir(installed);
    return changed;
}
