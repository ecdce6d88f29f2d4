// SPDX-License-Identifier: GPL-3.0-or-later
// The rooms' folder (made, locked, its paths fitted) and each room's own
// folder there: its room file, written whole whenever the seats change
// and read back only when it is exactly one a server wrote, and the next
// serial number beside them.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "server/room_process.h"
#include "server/rooms.h"
#include "server/secrets.h"

namespace
{

// The first line of a room file.
const char roomFileHeading[] = "korvelin-room-seats 2";
const char roomFileHeadingWithoutSerial[] = "korvelin-room-seats 1";

// The server's own files in the rooms' folder (the room files, the next
// serial) are
// a few hundred bytes: anything larger is not one of them.
constexpr size_t ownFileLargest = 4096;

} // namespace

std::string roomFolderOf(const Shard &shard, int serial)
{
    return shard.files.roomsFolder + "/" + std::to_string(serial);
}

// A file of the room's folder replaced whole, for its owner alone.
bool writeWhole(const std::string &path, const std::string &text)
{
    std::string temporary = path + ".korvelin-new";
    int handle =
        open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (handle < 0) return false;
    bool whole = write(handle, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    whole = close(handle) == 0 && whole;
    if (whole && rename(temporary.c_str(), path.c_str()) == 0) return true;
    unlink(temporary.c_str());
    return false;
}

std::string roomFileText(const Room &room)
{
    std::ostringstream out;
    out << roomFileHeading << "\ncode " << room.code << "\nserial " << room.serial << "\n";
    for (int s = 1; s <= mostSeats; ++s)
        out << "seat " << s << " " << (room.seats[s].taken ? room.seats[s].token : "-") << "\n";
    out << "joined " << (room.joined ? 1 : 0) << "\n";
    out << "players";
    for (int seat : room.playerSeats)
        out << " " << seat;
    out << "\n";
    return out.str();
}

// The text of one of those files: a regular file of the server's user
// under the size, opened without following a link and without waiting for
// a writer (a FIFO or a device put in its place gives nothing); empty when
// it is not one.
std::string smallFileText(const std::string &path)
{
    int handle = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (handle < 0) return "";
    struct stat info {
    };
    std::string text;
    if (fstat(handle, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
        info.st_size > 0 && static_cast<size_t>(info.st_size) <= ownFileLargest) {
        text.resize(ownFileLargest + 1);
        size_t got = 0;
        for (;;) {
            ssize_t n = read(handle, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
            if (got == text.size()) break;
        }
        text.resize(got > ownFileLargest ? 0 : got);
    }
    close(handle);
    return text;
}

// The room file into the room; false unless it is exactly one that
// roomFileText wrote, for a code this play folder's servers issued, for the
// room of this folder (a copy of another room's file is not its own).
bool readRoomFile(const std::string &path, Room &room, const std::string &codeKey)
{
    std::istringstream in(smallFileText(path));
    std::string line;
    if (!std::getline(in, line)) return false;
    // A server before this one wrote no serial: its rooms are still taken
    // over, and their room files written again with it.
    const bool withSerial = line == roomFileHeading;
    if (!withSerial && line != roomFileHeadingWithoutSerial) return false;
    std::string word;
    if (!(in >> word >> room.code) || word != "code" || !isSecret(room.code) ||
        !issuedRoomCode(codeKey, room.code))
        return false;
    if (withSerial) {
        int serial = 0;
        if (!(in >> word >> serial) || word != "serial" || serial != room.serial) return false;
    }
    for (int s = 1; s <= mostSeats; ++s) {
        int number = 0;
        std::string token;
        if (!(in >> word >> number >> token) || word != "seat" || number != s) return false;
        if (token == "-") continue;
        if (!isSecret(token)) return false;
        room.seats[s].taken = true;
        room.seats[s].token = token;
    }
    int joined = 0;
    if (!(in >> word >> joined) || word != "joined" || (joined != 0 && joined != 1)) return false;
    room.joined = joined == 1;
    if (!(in >> word) || word != "players") return false;
    for (int &seat : room.playerSeats)
        if (!(in >> seat) || seat < 0 || seat > mostSeats) return false;
    return !(in >> word);
}

void removeRoomFolder(const std::string &folder)
{
    std::error_code ignored;
    if (!folder.empty()) fs::remove_all(folder, ignored);
}

// The next serial number, kept beside the rooms so that a server after this
// one never gives a room the number (and the record) of an earlier one.
void keepNextSerial(const ServerFiles &files, int next)
{
    writeWhole(files.roomsFolder + "/next-serial", std::to_string(next) + "\n");
}

bool openRoomsFolder(const Settings &settings, ServerFiles &files)
{
    files.roomsFolder = settings.playFolder + "/rooms/" + std::to_string(settings.port);
    std::error_code error;
    fs::create_directories(files.roomsFolder, error);
    for (const fs::path &folder :
         {fs::path(settings.playFolder) / "rooms", fs::path(files.roomsFolder)})
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
    if (!fs::is_directory(files.roomsFolder)) return false;
    struct stat info {
    };
    if (stat(settings.roomProgram.c_str(), &info) == 0) {
        files.roomProgramDevice = info.st_dev;
        files.roomProgramInode = info.st_ino;
    }
    return true;
}

bool lockRoomsFolder(const Settings &settings, ServerFiles &files)
{
    // Held until the process ends; no room inherits it.
    const std::string path = files.roomsFolder + "/lock";
    int handle = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (handle < 0) {
        logLine("cannot open " + path + ": " + std::strerror(errno));
        return false;
    }
    if (flock(handle, LOCK_EX | LOCK_NB) != 0) {
        logLine(errno == EWOULDBLOCK
                    ? "another server runs the rooms of port " + std::to_string(settings.port) +
                          " in " + settings.playFolder
                    : "cannot lock " + path + ": " + std::strerror(errno));
        close(handle);
        return false;
    }
    files.roomsLock = handle;
    return true;
}

bool roomsFolderFits(const Settings &settings)
{
    // The longest socket path a room is given: rooms/PORT/SERIAL/link.
    return std::strlen("rooms/65535/2147483647/link") < sizeof(sockaddr_un{}.sun_path) &&
           !settings.playFolder.empty();
}

void keepRoomFile(const Room &room)
{
    if (!room.ended && !room.folder.empty())
        writeWhole(room.folder + "/" + roomFileName, roomFileText(room));
}
