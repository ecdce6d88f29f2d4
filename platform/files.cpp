// Links, the folder lock and the sweep of stale temporary files, on the
// POSIX calls.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <string>

namespace
{

constexpr int mostLinks = 40;
constexpr size_t temporarySuffix = 6; // the XXXXXX of mkstemp

// The folder lock's handle; -1 when none is held.
int heldLock = -1;

std::string folderOf(const std::string &path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isLetterOrDigit(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool isTemporaryOf(const std::string &entry, const std::string &name)
{
    if (entry.size() != name.size() + 1 + temporarySuffix) return false;
    if (entry.compare(0, name.size(), name) != 0 || entry[name.size()] != '.') return false;
    for (size_t i = name.size() + 1; i < entry.size(); i++)
        if (!isLetterOrDigit(entry[i])) return false;
    return true;
}

} // namespace

int resolveLinks(const std::string &path, std::string &file)
{
    file = path;
    for (int links = 0; links <= mostLinks; links++) {
        struct stat info {
        };
        if (lstat(file.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return 0;
        std::string target(PATH_MAX + 1, '\0');
        ssize_t length = readlink(file.c_str(), target.data(), target.size());
        if (length < 0) return errno;
        if (static_cast<size_t>(length) == target.size()) return ENAMETOOLONG;
        target.resize(static_cast<size_t>(length));
        file = !target.empty() && target[0] == '/' ? target : folderOf(file) + "/" + target;
    }
    return ELOOP;
}

void lockFolderOf(const std::string &path)
{
    unlockFolder();
    std::string file;
    if (resolveLinks(path, file) != 0) file = path;
    int handle = open(folderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) return;
    int locked;
    do {
        locked = flock(handle, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        close(handle);
        return;
    }
    heldLock = handle;
}

void unlockFolder()
{
    if (heldLock < 0) return;
    flock(heldLock, LOCK_UN);
    close(heldLock);
    heldLock = -1;
}

void removeStaleTemporaries(const std::string &path, long maxAgeSeconds)
{
    std::string file;
    if (resolveLinks(path, file) != 0) return;
    const std::string folder = folderOf(file), name = nameOf(file);
    DIR *entries = opendir(folder.c_str());
    if (entries == nullptr) return;
    const std::time_t now = std::time(nullptr);
    while (const dirent *entry = readdir(entries)) {
        if (!isTemporaryOf(entry->d_name, name)) continue;
        const std::string temporary = folder + "/" + entry->d_name;
        struct stat info {
        };
        if (lstat(temporary.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        if (now - info.st_mtime > maxAgeSeconds) unlink(temporary.c_str());
    }
    closedir(entries);
}
