// The one text-file object through which every data file is read and
// written, and the failure numbers that stop the program.
//
// A file opened for writing is made under a temporary name in the same
// directory and renamed over the old file only when it is closed complete,
// so a failure half way leaves the old file as it was. A data file that is
// a symbolic link (a settings file shared between folders, say) keeps its
// link: the file the link leads to is the one replaced, in its own folder.
#include "base/datafiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

#include "base/text.h"
#include "platform/files.h"
#include "platform/system.h"

TextFile dataFile;
std::string dataDirectory;

namespace
{

// The failure numbers of the program's data files, after the PC ones.
constexpr int fileNotFound = 2;
constexpr int pathNotFound = 3;
constexpr int accessDenied = 5;
constexpr int diskReadError = 100;
constexpr int diskWriteError = 101;
constexpr int notOpenForInput = 104;
constexpr int notOpenForOutput = 105;
constexpr int invalidNumber = 106;

constexpr int longestLine = 255;

std::string parentDirectory(const std::string &path)
{
    size_t slash = path.rfind(directorySeparator());
    if (slash == std::string::npos) return ".";
    if (slash == 0) return path.substr(0, 1);
    return path.substr(0, slash);
}

bool isDirectory(const std::string &path)
{
    struct stat info {
    };
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A missing file and a missing directory both report ENOENT; the message
// tells them apart.
int openFailureNumber(int error, const std::string &path)
{
    switch (error) {
    case ENOENT:
        return isDirectory(parentDirectory(path)) ? fileNotFound : pathNotFound;
    case ENOTDIR:
        return pathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
        return accessDenied;
    case EIO:
        return diskReadError;
    default:
        return error;
    }
}

int writeFailureNumber(int error)
{
    switch (error) {
    case ENOSPC:
    case EIO:
    case EFBIG:
    case EDQUOT:
        return diskWriteError;
    case 0:
        return diskWriteError;
    default:
        return error;
    }
}

void forget(TextFile &file)
{
    file.handle = nullptr;
    file.open = false;
    file.tempPath.clear();
    file.targetPath.clear();
}

// Drops whatever is still open, so that one user's mistake does not leak
// into the next file.
void abandon(TextFile &file)
{
    if (file.handle != nullptr) std::fclose(file.handle);
    if (file.writing && !file.tempPath.empty()) std::remove(file.tempPath.c_str());
    forget(file);
}

std::string openResult(TextFile &file, int number)
{
    if (number != 0) forget(file);
    return fileMessage(number);
}

bool isLineEnd(int c)
{
    return c == '\n' || c == '\r';
}
bool isBlank(int c)
{
    return c == ' ' || c == '\t';
}

void checkReadError(const TextFile &file)
{
    if (std::ferror(file.handle)) fileFailure(file, diskReadError);
}

void requireInput(const TextFile &file)
{
    if (!file.open || file.writing) fileFailure(file, notOpenForInput);
}

void failWrite(const TextFile &file, int error)
{
    fileFailure(file, writeFailureNumber(error));
}

// The rename itself lasts only once the directory is on the disk too. A
// file system that cannot sync a directory (EINVAL) has made the rename as
// lasting as it can.
void syncDirectory(const TextFile &file)
{
    int directory = open(parentDirectory(file.targetPath).c_str(), O_RDONLY | O_DIRECTORY);
    if (directory < 0) failWrite(file, errno);
    int synced = fsync(directory);
    int error = errno;
    close(directory);
    if (synced != 0 && error != EINVAL) failWrite(file, error);
}

} // namespace

std::string fileMessage(int number)
{
    switch (number) {
    case 0:
        return "OK";
    case 2:
        return "File ~N~O~T Found";
    case 3:
        return "Path ~N~O~T Found";
    case 100:
        return "Disk Read Error";
    case 152:
        return "Drive ~N~O~T Ready";
    default:
        return "IO-Error Code: " + numberText(number);
    }
}

std::string openForReading(TextFile &file, const std::string &directory, const std::string &name)
{
    abandon(file);
    file.path = directory + name;
    file.writing = false;
    if (isDirectory(file.path)) return openResult(file, accessDenied);
    file.handle = std::fopen(file.path.c_str(), "rb");
    if (file.handle == nullptr) return openResult(file, openFailureNumber(errno, file.path));
    file.open = true;
    return openResult(file, 0);
}

std::string openForWriting(TextFile &file, const std::string &directory, const std::string &name)
{
    // Past a file-size limit (a shell's ulimit -f) the system's signal would
    // end the program in the middle of the write, with no line and the
    // temporary file left behind; ignored, the write fails like a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    abandon(file);
    file.path = directory + name;
    file.writing = true;
    int linkFailure = resolveLinks(file.path, file.targetPath);
    if (linkFailure != 0) return openResult(file, openFailureNumber(linkFailure, file.path));
    struct stat old {
    };
    bool exists = stat(file.targetPath.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) return openResult(file, accessDenied);
    // A file that may not be written stays as it is, even though the
    // directory would let us put a new one in its place.
    if (exists && access(file.targetPath.c_str(), W_OK) != 0)
        return openResult(file, openFailureNumber(errno, file.targetPath));

    file.tempPath = file.targetPath + ".XXXXXX";
    int fd = mkstemp(file.tempPath.data());
    if (fd < 0) {
        int number = openFailureNumber(errno, file.targetPath);
        file.tempPath.clear();
        return openResult(file, number);
    }
    mode_t mode = 0666;
    if (exists) {
        mode = old.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode &= ~mask;
    }
    if (fchmod(fd, mode) == 0) file.handle = fdopen(fd, "wb");
    if (file.handle == nullptr) {
        int number = openFailureNumber(errno, file.targetPath);
        close(fd);
        std::remove(file.tempPath.c_str());
        return openResult(file, number);
    }
    file.open = true;
    return openResult(file, 0);
}

std::string readLine(TextFile &file, int maxLength)
{
    requireInput(file);
    if (maxLength < 0) maxLength = 0;
    if (maxLength > longestLine) maxLength = longestLine;
    std::string line;
    int c;
    while ((c = std::getc(file.handle)) != EOF && c != '\n') {
        if (c == '\r') {
            int next = std::getc(file.handle);
            if (next == '\n') break;
            if (next != EOF) std::ungetc(next, file.handle);
        }
        if (static_cast<int>(line.size()) < maxLength) line.push_back(static_cast<char>(c));
    }
    checkReadError(file);
    return line;
}

long readNumberLine(TextFile &file)
{
    requireInput(file);
    int c = std::getc(file.handle);
    while (c != EOF && (isBlank(c) || isLineEnd(c)))
        c = std::getc(file.handle);
    checkReadError(file);
    if (c == EOF) return 0;

    std::string word;
    while (c != EOF && !isBlank(c) && !isLineEnd(c)) {
        // Longer than any number: not a decimal number whatever follows.
        if (word.size() <= longestLine) word.push_back(static_cast<char>(c));
        c = std::getc(file.handle);
    }
    while (c != EOF && c != '\n')
        c = std::getc(file.handle);
    checkReadError(file);

    bool ok = false;
    long value = textToNumber(word, &ok);
    if (!ok) fileFailure(file, invalidNumber);
    return value;
}

void writeLine(TextFile &file, const std::string &text)
{
    if (!file.open || !file.writing) fileFailure(file, notOpenForOutput);
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file.handle) != text.size() ||
        std::fputs("\r\n", file.handle) == EOF)
        failWrite(file, errno);
}

void closeFile(TextFile &file)
{
    if (!file.open) {
        abandon(file);
        return;
    }
    if (!file.writing) {
        std::fclose(file.handle);
        forget(file);
        return;
    }
    errno = 0;
    if (std::fflush(file.handle) != 0) failWrite(file, errno);
    if (fsync(fileno(file.handle)) != 0) failWrite(file, errno);
    int closed = std::fclose(file.handle);
    file.handle = nullptr;
    if (closed != 0) failWrite(file, errno);
    if (std::rename(file.tempPath.c_str(), file.targetPath.c_str()) != 0) failWrite(file, errno);
    file.tempPath.clear();
    syncDirectory(file);
    forget(file);
    fileReplaced(file.path);
}

void fileFailure(const TextFile &file, int status)
{
    if (file.writing && !file.tempPath.empty()) std::remove(file.tempPath.c_str());
    const char *what = file.writing ? "cannot write" : "cannot read";
    if (status == invalidNumber) what = "found no decimal number in";
    std::fprintf(stderr, "korvelin: %s %s (exit status %d)\n", what, file.path.c_str(), status);
    exitProgram(status);
}
