// SPDX-License-Identifier: GPL-3.0-or-later
// The server as an operating system's service: the play folder's safety,
// `--check`, and the readiness a service manager waits for. Relies on the
// Settings record of server.h and on rooms.h for the rooms' folder.
#include "server/service.h"

#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "server/rooms.h"
#include "server/settings.h"

namespace
{

namespace fs = std::filesystem;

// The group is the user's own: named as the user, with nobody else in it.
bool privateGroup(gid_t gid)
{
    const passwd *user = getpwuid(geteuid());
    const group *found = getgrgid(gid);
    if (user == nullptr || found == nullptr || user->pw_gid != gid) return false;
    if (std::strcmp(user->pw_name, found->gr_name) != 0) return false;
    for (char **member = found->gr_mem; *member != nullptr; ++member)
        if (std::strcmp(*member, user->pw_name) != 0) return false;
    return true;
}

// Another user may put a file in the folder, or take one out of it.
bool othersMayWrite(const struct stat &info, bool stickyHelps)
{
    if (stickyHelps && (info.st_mode & S_ISVTX) != 0) return false;
    if ((info.st_mode & S_IWOTH) != 0) return true;
    return (info.st_mode & S_IWGRP) != 0 && !privateGroup(info.st_gid);
}

bool fileThere(const std::string &folder, const char *name)
{
    std::error_code error;
    return fs::is_regular_file(fs::path(folder) / name, error);
}

} // namespace

bool playFolderSafe(const std::string &folder, std::string &why)
{
    std::error_code error;
    fs::path here = fs::canonical(folder, error);
    if (error) {
        why = "cannot enter " + folder;
        return false;
    }
    struct stat info {
    };
    if (stat(here.c_str(), &info) != 0 || info.st_uid != geteuid() || othersMayWrite(info, false)) {
        why = here.string() + " belongs to another user or may be written by others";
        return false;
    }
    // Each folder above: the server's user's or root's, and nobody else may
    // replace what is in it, unless (like /tmp) only an entry's owner may.
    for (fs::path above = here.parent_path(); !above.empty(); above = above.parent_path()) {
        if (stat(above.c_str(), &info) == 0 &&
            ((info.st_uid != geteuid() && info.st_uid != 0) || othersMayWrite(info, true))) {
            why = above.string() + " belongs to another user or may be written by others";
            return false;
        }
        if (above == above.root_path()) break;
    }
    return true;
}

bool checkSettings(const Settings &settings)
{
    std::vector<std::string> faults;
    std::error_code error;
    std::string why;
    if (!fs::is_directory(settings.playFolder, error))
        faults.push_back("no play folder " + settings.playFolder);
    else if (!playFolderSafe(settings.playFolder, why))
        faults.push_back("the play folder is not safe: " + why);
    else if (access(settings.playFolder.c_str(), W_OK | X_OK) != 0)
        faults.push_back("the play folder " + settings.playFolder + " cannot be written");
    if (!roomsFolderFits(settings)) faults.push_back("the play folder's path is too long");
    bool page = false;
    for (const std::string &folder : settings.siteFolders)
        page = page || fileThere(folder, "room.html");
    if (!page) faults.push_back("no site folder holds room.html");
    if (!settings.dataFolder.empty() && !fs::is_directory(settings.dataFolder, error))
        faults.push_back("no data folder " + settings.dataFolder);
    if (access(settings.roomProgram.c_str(), X_OK) != 0)
        faults.push_back("the room program " + settings.roomProgram + " cannot be run");
    if (!settings.recordFolder.empty() && access(settings.recordFolder.c_str(), W_OK | X_OK) != 0)
        faults.push_back("the record folder " + settings.recordFolder + " cannot be written");
    if (settings.idleSeconds < 1 || settings.idleSeconds > mostIdleSeconds)
        faults.push_back("--idle-seconds must be from 1 to " + std::to_string(mostIdleSeconds));
    for (const std::string &fault : faults)
        logLine(fault);
    if (faults.empty()) std::printf("korvelin-server: the settings and folders are in order\n");
    return faults.empty();
}

void notifyService(const char *state)
{
    const char *path = std::getenv("NOTIFY_SOCKET");
    if (path == nullptr || (path[0] != '/' && path[0] != '@')) return;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    size_t length = std::strlen(path);
    if (length >= sizeof address.sun_path) return;
    std::memcpy(address.sun_path, path, length);
    // A name that begins with @ is in the abstract namespace.
    if (path[0] == '@') address.sun_path[0] = '\0';
    int handle = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (handle < 0) return;
    socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length);
    sendto(handle, state, std::strlen(state), MSG_NOSIGNAL, reinterpret_cast<sockaddr *>(&address),
           size);
    close(handle);
}
