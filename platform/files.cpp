// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and replacing files, links, the folder lock and the sweep of
// stale temporary files, on the POSIX calls.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <string>

#include "platform/backend.h"
#include "platform/state.h"

namespace
{

// A chain of 40 links still resolves, because the last pass of resolveLinks finds the file itself;
// 41 links, or a loop, end in ELOOP.
constexpr int mostLinks = 40;
// A file being rewritten is first written under its name followed by this
// mark and six letters or digits (mkstemp's XXXXXX), a name no player gives
// a file of their own; only such names are swept.
constexpr const char *temporaryMark = ".korvelin-";
constexpr size_t temporarySuffix = 6;

// "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".", so the result can always be opened as
// a directory.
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

// The exact length is tested before the suffix: for "save.dat" only entries of 8 + 10 + 6 = 24
// characters can match, so a longer name that merely starts the same way is left alone.
bool isTemporaryOf(const std::string &entry, const std::string &name)
{
    const std::string prefix = name + temporaryMark;
    if (entry.size() != prefix.size() + temporarySuffix) return false;
    if (entry.compare(0, prefix.size(), prefix) != 0) return false;
    for (size_t i = prefix.size(); i < entry.size(); i++)
        if (!isLetterOrDigit(entry[i])) return false;
    return true;
}

bool isDirectory(const std::string &path)
{
    struct stat info {
    };
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A missing file and a missing directory both report ENOENT; the number
// tells them apart.
int openFailureNumber(int error, const std::string &path)
{
    switch (error) {
    case ENOENT: return isDirectory(folderOf(path)) ? fileNotFound : pathNotFound;
    case ENOTDIR: return pathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR: return accessDenied;
    case EIO: return diskReadError;
    default: return error;
    }
}

int writeFailureNumber(int error)
{
    switch (error) {
    case ENOSPC:
    case EIO:
    case EFBIG:
    case EDQUOT: return diskWriteError;
    // A stream call can fail without setting errno. The callers clear errno first, and a 0 passed
    // through here would read as success.
    case 0: return diskWriteError;
    default: return error;
    }
}

// Only clears the fields: the stream must already be closed and the temporary file renamed or
// removed, or both are leaked.
void forget(OpenFile &file)
{
    file.stream = nullptr;
    file.tempPath.clear();
    file.targetPath.clear();
}

int refused(OpenFile &file, int number)
{
    forget(file);
    return number;
}

// The rename itself lasts only once the directory is on the disk too. A
// file system that cannot sync a directory (EINVAL) has made the rename as
// lasting as it can.
int syncFolderOf(const std::string &path)
{
    int directory = open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY);
    if (directory < 0) return writeFailureNumber(errno);
    int synced = fsync(directory);
    // Kept before close, which may overwrite errno.
    int error = errno;
    close(directory);
    if (synced != 0 && error != EINVAL) return writeFailureNumber(error);
    return 0;
}

} // namespace

int fileOpenForReading(const std::string &path, OpenFile &file)
{
    forget(file);
    // fopen can open a directory for reading and fail only at the first read, so it is turned away
    // here.
    if (isDirectory(path)) return refused(file, accessDenied);
    file.stream = std::fopen(path.c_str(), "rb");
    if (file.stream == nullptr) return refused(file, openFailureNumber(errno, path));
    return 0;
}

int fileBeginReplace(const std::string &path, OpenFile &file)
{
    // Without this, writing past the file size limit would kill the process; ignored, the write
    // fails with EFBIG and becomes diskWriteError. It holds for the whole process.
    std::signal(SIGXFSZ, SIG_IGN);
    forget(file);
    // With the links followed first, the later rename replaces the file they lead to and leaves
    // the links in place.
    int linkFailure = resolveLinks(path, file.targetPath);
    if (linkFailure != 0) return refused(file, openFailureNumber(linkFailure, path));
    struct stat old {
    };
    bool exists = stat(file.targetPath.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) return refused(file, accessDenied);
    // A file that may not be written stays as it is, even though the
    // directory would let us put a new one in its place.
    if (exists && access(file.targetPath.c_str(), W_OK) != 0)
        return refused(file, openFailureNumber(errno, file.targetPath));

    // Beside the target, so that the rename stays within one file system and swaps the file in one
    // step.
    file.tempPath = file.targetPath + temporaryMark + "XXXXXX";
    int fd = mkstemp(file.tempPath.data());
    if (fd < 0) return refused(file, openFailureNumber(errno, file.targetPath));
    mode_t mode = 0666;
    if (exists) {
        mode = old.st_mode & 07777;
    } else {
        // The mask can only be read by setting it, so it is put back at once. A mask of 022 turns
        // 0666 into 0644, where mkstemp alone would leave the file private to its owner.
        mode_t mask = umask(0);
        umask(mask);
        mode &= ~mask;
    }
    if (fchmod(fd, mode) == 0) file.stream = fdopen(fd, "wb");
    if (file.stream == nullptr) {
        // Taken before close and remove can change errno.
        int number = openFailureNumber(errno, file.targetPath);
        close(fd);
        std::remove(file.tempPath.c_str());
        return refused(file, number);
    }
    return 0;
}

// The bytes may stay in the stream's buffer, so a full disk may show only in fileFinishReplace.
int fileWrite(OpenFile &file, const char *bytes, std::size_t count)
{
    errno = 0;
    if (std::fwrite(bytes, 1, count, file.stream) != count) return writeFailureNumber(errno);
    return 0;
}

// The order matters: the contents reach the disk before the rename gives them the target's name,
// so a crash leaves either the old file or the whole new one. On a failure up to the rename the
// target is untouched and tempPath stays set, for fileClose to remove the temporary.
int fileFinishReplace(OpenFile &file, const std::string &path)
{
    errno = 0;
    if (std::fflush(file.stream) != 0) return writeFailureNumber(errno);
    if (fsync(fileno(file.stream)) != 0) return writeFailureNumber(errno);
    int closed = std::fclose(file.stream);
    // fclose gives up the stream even when it fails; null keeps fileClose from closing it twice.
    file.stream = nullptr;
    if (closed != 0) return writeFailureNumber(errno);
    if (std::rename(file.tempPath.c_str(), file.targetPath.c_str()) != 0)
        return writeFailureNumber(errno);
    file.tempPath.clear();
    int synced = syncFolderOf(file.targetPath);
    // The new contents already stand under the target's name here, but the caller gets an error
    // and the backend is not told.
    if (synced != 0) return synced;
    forget(file);
    backendFileReplaced(path);
    return 0;
}

void fileDropTemporary(const OpenFile &file)
{
    if (!file.tempPath.empty()) std::remove(file.tempPath.c_str());
}

// Before a successful fileFinishReplace this abandons the rewrite; after it, or when called again,
// it does nothing.
void fileClose(OpenFile &file)
{
    if (file.stream != nullptr) std::fclose(file.stream);
    fileDropTemporary(file);
    forget(file);
}

// Returns 0 or an errno value. A path that does not exist counts as resolved, so a new file can be
// created there.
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
        // readlink cuts a long target silently, so a completely filled buffer is taken as too
        // long.
        if (static_cast<size_t>(length) == target.size()) return ENAMETOOLONG;
        target.resize(static_cast<size_t>(length));
        // A relative target counts from the link's own folder: "/a/b" pointing to "c/d" gives
        // "/a/c/d".
        file = !target.empty() && target[0] == '/' ? target : folderOf(file) + "/" + target;
    }
    return ELOOP;
}

void lockFolderOf(const std::string &path)
{
    // One lock is held at a time; a second flock on the same folder through a new descriptor would
    // wait for our own.
    unlockFolder();
    std::string file;
    if (resolveLinks(path, file) != 0) file = path;
    int handle = open(folderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) return;
    int locked;
    // Waits as long as another holder keeps the lock; a signal only runs the hook, then the wait
    // resumes.
    while ((locked = flock(handle, LOCK_EX)) != 0 && errno == EINTR)
        if (lockWaitInterrupted != nullptr) lockWaitInterrupted();
    if (locked != 0) {
        close(handle);
        return;
    }
    heldFolderLock = handle;
}

void unlockFolder()
{
    if (heldFolderLock < 0) return;
    flock(heldFolderLock, LOCK_UN);
    close(heldFolderLock);
    heldFolderLock = -1;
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
        // The age spares a temporary still being written: with a limit of 3600, one 3600 seconds
        // old stays and one of 3601 goes.
        if (now - info.st_mtime > maxAgeSeconds) unlink(temporary.c_str());
    }
    closedir(entries);
}
