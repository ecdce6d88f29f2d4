// SPDX-License-Identifier: GPL-3.0-or-later
// The rooms' processes. A room is a korvelin-room process of its own in the
// play folder, linked to the server by a SOCK_SEQPACKET socket, so a fault in
// one ends that room and nothing else. Here: starting it, adopting the rooms
// a server before this one left running, reading its link (the messages go
// to the relay), ending it and waiting for the process without ever
// blocking the loop, and the sweep that ends rooms nobody sits in. Relies
// on the records of server.h and on relay.h.
//
// A room is started on the listener's thread (its process, its folder, its
// place in the registry) and then handed to its shard, which runs
// everything else of it; it leaves the registry on its shard's thread when
// it ends.
//
// A room outlives its server: when a server stops or dies, its rooms keep
// their games where they are, and the next server on the same play folder
// and port finds them in its rooms' folder and takes them over. Each room
// has a folder there (its serial number) with its listening socket `link`
// and its `seats` (the code, its serial, the seats' tokens, whether anybody
// joined it, who plays whom; 0600 in a 0700 folder), written by the server
// whenever they change. The server that runs a port's rooms holds the lock
// of their folder.
#include "server/rooms.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include "server/limits.h"
#include "server/relay.h"
#include "server/secrets.h"

// A sanitizer's shadow memory is far larger than any limit a room needs:
// a test build's rooms get no limit on their address space.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KORVELIN_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) ||                         \
    __has_feature(memory_sanitizer)
#define KORVELIN_SANITIZED 1
#endif
#endif

namespace
{

namespace fs = std::filesystem;

// A room told to end has this long before it is told again, and as long
// again before it is killed; a room whose link has closed, as long to end.
constexpr auto endGrace = std::chrono::seconds(3);
// A room that ended is remembered for this long, for the seats coming back.
constexpr auto endedRemembered = std::chrono::minutes(10);
constexpr size_t mostEndedRemembered = 4096;
// The first line of a seats file.
const char seatsHeading[] = "korvelin-room-seats 2";
const char seatsHeadingWithoutSerial[] = "korvelin-room-seats 1";

const char *linkName = "link";
const char *seatsName = "seats";

void finishRoom(const RoomPtr &room, int status, bool statusKnown);

// ---- The process's end -------------------------------------------------------------

int openPidfd(pid_t pid)
{
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

// The room's process has ended: its status when it was a child of this
// server, else what it said before it ended.
void processEnded(const RoomPtr &room)
{
    int status = 0;
    bool known = false;
    if (room->child) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(room->pid), &info, WEXITED | WNOHANG) == 0 &&
            info.si_pid == room->pid) {
            known = true;
            status = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
        }
    }
    if (!known && room->saidEnd) {
        known = true;
        status = room->endStatus;
    }
    finishRoom(room, status, known);
}

bool processGone(const Room &room)
{
    if (room.child) {
        siginfo_t info{};
        return waitid(P_PID, static_cast<id_t>(room.pid), &info, WEXITED | WNOHANG | WNOWAIT) ==
                   0 &&
               info.si_pid == room.pid;
    }
    return kill(room.pid, 0) != 0 && errno == ESRCH;
}

// Where pidfd is missing, the process is looked at a few times a second.
void pollForEnd(const RoomPtr &room)
{
    if (room->ended) return;
    if (processGone(*room)) return processEnded(room);
    auto timer = std::make_shared<asio::steady_timer>(room->server.io);
    timer->expires_after(std::chrono::milliseconds(200));
    timer->async_wait([room, timer](ErrorCode) { pollForEnd(room); });
}

void watchForEnd(const RoomPtr &room, pid_t pid)
{
    room->pid = pid;
    int pidfd = openPidfd(pid);
    ErrorCode error;
    if (pidfd >= 0) room->exitWatch.assign(pidfd, error);
    if (pidfd < 0 || error) {
        if (pidfd >= 0) close(pidfd);
        return pollForEnd(room);
    }
    room->exitWatch.async_wait(asio::posix::descriptor_base::wait_read, [room](ErrorCode failed) {
        if (!failed && !room->ended) processEnded(room);
    });
}

// SIGTERM now; SIGTERM again and then SIGKILL if the room is still there
// after its grace. The loop never waits for a process.
void escalate(const RoomPtr &room, int step)
{
    if (room->ended || room->pid <= 0) return;
    kill(room->pid, step < 2 ? SIGTERM : SIGKILL);
    if (step >= 2) return;
    room->endTimer.expires_after(endGrace);
    room->endTimer.async_wait([room, step](ErrorCode error) {
        if (!error) escalate(room, step + 1);
    });
}

// ---- The room's folder -------------------------------------------------------------

std::string roomFolderOf(const Server &server, int serial)
{
    return server.roomsFolder + "/" + std::to_string(serial);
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

std::string seatsText(const Room &room)
{
    std::ostringstream out;
    out << seatsHeading << "\ncode " << room.code << "\nserial " << room.serial << "\n";
    for (int s = 1; s <= mostSeats; ++s)
        out << "seat " << s << " " << (room.seats[s].taken ? room.seats[s].token : "-") << "\n";
    out << "joined " << (room.joined ? 1 : 0) << "\n";
    out << "players";
    for (int seat : room.playerSeats)
        out << " " << seat;
    out << "\n";
    return out.str();
}

// The server's own files in the rooms' folder (seats, the next serial) are
// a few hundred bytes: anything larger is not one of them.
constexpr size_t seatsLargest = 4096;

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
        info.st_size > 0 && static_cast<size_t>(info.st_size) <= seatsLargest) {
        text.resize(seatsLargest + 1);
        size_t got = 0;
        for (;;) {
            ssize_t n = read(handle, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
            if (got == text.size()) break;
        }
        text.resize(got > seatsLargest ? 0 : got);
    }
    close(handle);
    return text;
}

// The seats file into the room; false unless it is exactly one that
// seatsText wrote, for a code this play folder's servers issued, for the
// room of this folder (a copy of another room's seats is not its own).
bool readSeats(const std::string &path, Room &room, const std::string &codeKey)
{
    std::istringstream in(smallFileText(path));
    std::string line;
    if (!std::getline(in, line)) return false;
    // A server before this one wrote no serial: its rooms are still taken
    // over, and their seats written again with it.
    const bool withSerial = line == seatsHeading;
    if (!withSerial && line != seatsHeadingWithoutSerial) return false;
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
void keepNextSerial(const Server &server, int next)
{
    writeWhole(server.roomsFolder + "/next-serial", std::to_string(next) + "\n");
}

// ---- The link ----------------------------------------------------------------------

void handleLinkHello(Room &room, const uint8_t *data, size_t size)
{
    if (size < 2 || data[1] > roomLinkVersion) {
        logLine("room " + std::to_string(room.serial) + " speaks another link; it is ended");
        room.endWhy = "stopped";
        return;
    }
    const std::string program(reinterpret_cast<const char *>(data + 2), size - 2);
    struct stat info {
    };
    std::string exe = "/proc/" + std::to_string(room.pid) + "/exe";
    const bool installed = stat(exe.c_str(), &info) == 0 &&
                           info.st_dev == room.server.roomProgramDevice &&
                           info.st_ino == room.server.roomProgramInode;
    logLine("room " + std::to_string(room.serial) + " runs room program " + program +
            (installed ? ", the installed one" : ", an earlier one, until its game ends"));
}

void closeLink(const RoomPtr &room)
{
    ErrorCode ignored;
    room->link.close(ignored);
}

// The link closed: the process is ending, or has ended; it gets its grace.
void linkClosed(const RoomPtr &room)
{
    closeLink(room);
    if (room->ended) return;
    if (processGone(*room)) return processEnded(room);
    room->endTimer.expires_after(endGrace);
    room->endTimer.async_wait([room](ErrorCode error) {
        if (!error) escalate(room, 0);
    });
}

void readRoom(const RoomPtr &room)
{
    room->link.async_wait(asio::socket_base::wait_read, [room](ErrorCode error) {
        if (room->ended) return;
        if (error) return linkClosed(room);
        std::vector<uint8_t> &linkBuffer = room->server.linkBuffer;
        for (;;) {
            ErrorCode failed;
            asio::socket_base::message_flags flags = 0;
            size_t size = room->link.receive(asio::buffer(linkBuffer), 0, flags, failed);
            if (failed == asio::error::would_block || failed == asio::error::try_again) break;
            if (failed || size == 0) return linkClosed(room);
            if (linkBuffer[0] == linkHello) {
                handleLinkHello(*room, linkBuffer.data(), size);
                if (room->endWhy == "stopped") return escalate(room, 0);
            } else if (linkBuffer[0] == linkEnds && size >= 2) {
                room->saidEnd = true;
                room->endStatus = linkBuffer[1];
            } else {
                handleRoomMessage(room, linkBuffer.data(), size);
            }
            if (room->ended) return;
        }
        readRoom(room);
    });
}

// The room's input goes on its link.
void linkInput(const RoomPtr &room)
{
    room->toProcess = [weak = std::weak_ptr<Room>(room)](const std::string &message) {
        RoomPtr held = weak.lock();
        if (!held || !held->link.is_open()) return;
        ErrorCode lost;
        held->link.send(asio::buffer(message), 0, lost);
        // A room that cannot take input has ended, or is too busy to read
        // its link; its link's read says which. Counted with the refusals.
        if (lost) logRefusal(held->server, "input not delivered", held->serial, "");
    };
    room->seatsChanged = [weak = std::weak_ptr<Room>(room)]() {
        if (RoomPtr held = weak.lock()) keepSeats(*held);
    };
}

bool assignLink(Room &room, int descriptor)
{
    ErrorCode error;
    room.link.assign(asio::generic::seq_packet_protocol(AF_UNIX, 0), descriptor, error);
    if (!error) room.link.non_blocking(true, error);
    return !error;
}

// ---- Ending ------------------------------------------------------------------------

// The registry is locked.
void rememberEnded(Registry &registry, const std::string &code, const std::string &why)
{
    auto now = SteadyClock::now();
    auto &ended = registry.endedRooms;
    for (auto at = ended.begin(); at != ended.end();)
        at = now - at->second.second >= endedRemembered ? ended.erase(at) : ++at;
    if (ended.size() >= mostEndedRemembered) ended.clear();
    ended[code] = {why, now};
}

void finishRoom(const RoomPtr &room, int status, bool statusKnown)
{
    if (room->ended) return;
    room->ended = true;
    room->endTimer.cancel();
    ErrorCode ignored;
    room->exitWatch.close(ignored);
    std::string why = room->endWhy;
    if (why == "exit" && (!statusKnown || status >= 128)) why = "died";
    logLine("room " + std::to_string(room->serial) + " ended (" + why + ", status " +
            (statusKnown ? std::to_string(status) : std::string("unknown")) + ")");
    tellEnd(*room, why, status);
    closeLink(room);
    removeRoomFolder(room->folder);
    // A room ended before it was taken over has no code here.
    if (room->code.empty()) return;
    room->server.rooms.erase(room->code);
    Registry &registry = *room->server.registry;
    std::lock_guard lock(registry.mutex);
    rememberEnded(registry, room->code, why);
    auto listed = registry.rooms.find(room->code);
    if (listed != registry.rooms.end() && listed->second.room == room) registry.rooms.erase(listed);
}

// ---- Starting ----------------------------------------------------------------------

// What a room's process may use: the limits go on as it starts.
void limitRoom(const Settings &settings, pid_t pid)
{
    auto limit = [pid](int resource, rlim_t soft, rlim_t hard) {
        rlimit value{soft, hard};
        prlimit(pid, static_cast<__rlimit_resource>(resource), &value, nullptr);
    };
#if !defined(KORVELIN_SANITIZED)
    if (settings.roomMemoryMiB > 0) {
        rlim_t bytes = static_cast<rlim_t>(settings.roomMemoryMiB) << 20;
        limit(RLIMIT_AS, bytes, bytes);
    }
#endif
    if (settings.roomCpuSeconds > 0)
        limit(RLIMIT_CPU, settings.roomCpuSeconds, settings.roomCpuSeconds + 10);
    if (settings.roomFiles > 0) limit(RLIMIT_NOFILE, settings.roomFiles, settings.roomFiles);
    limit(RLIMIT_CORE, 0, 0);
}

// A room's environment: nothing of the server's but the sanitizers' options
// of a test build; its home and temporary folder are its own folder.
std::vector<std::string> roomEnvironment(const std::string &folder)
{
    std::vector<std::string> environment{"PATH=/usr/bin:/bin", "HOME=" + folder, "TMPDIR=" + folder,
                                         "LANG=C.UTF-8"};
    for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char *value = std::getenv(name))
            environment.push_back(std::string(name) + "=" + value);
    return environment;
}

pid_t spawnRoom(const Server &server, int link, const std::string &folder, int serial)
{
    const Settings &settings = server.settings;
    // Relative to the play folder, the room's current directory: a socket's
    // path has little room.
    std::string relative = fs::relative(folder, settings.playFolder).string();
    std::vector<std::string> arguments{settings.roomProgram, "--listen", relative + "/" + linkName,
                                       "--idle-seconds", std::to_string(settings.idleSeconds)};
    if (!settings.recordFolder.empty()) {
        arguments.push_back("--record");
        arguments.push_back(settings.recordFolder + "/room-" + std::to_string(serial) + ".jsonl");
    }
    std::vector<char *> argv;
    for (std::string &a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = roomEnvironment(folder);
    std::vector<char *> envp;
    for (std::string &e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, link, roomLinkDescriptor);
    posix_spawn_file_actions_addclosefrom_np(&actions, roomLinkDescriptor + 1);
    posix_spawn_file_actions_addchdir_np(&actions, settings.playFolder.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Its own process group: a signal to the server's group (a terminal's
    // Ctrl-C) does not end the rooms.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                              POSIX_SPAWN_SETPGROUP);
    pid_t pid = -1;
    int failed = posix_spawn(&pid, settings.roomProgram.c_str(), &actions, &attributes, argv.data(),
                             envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) {
        logLine("a room could not be started: " + std::string(std::strerror(failed)));
        return -1;
    }
    limitRoom(settings, pid);
    return pid;
}

// ---- Adopting ----------------------------------------------------------------------

// Connects to a room's listening socket; -1 when no process listens there.
int connectToRoom(const std::string &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return -1;
    std::strcpy(address.sun_path, path.c_str());
    int link = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (link < 0) return -1;
    if (connect(link, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        close(link);
        return -1;
    }
    sizeLinkBuffers(link);
    return link;
}

pid_t peerProcess(int link)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(link, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return -1;
    return credentials.uid == geteuid() ? credentials.pid : -1;
}

// One room's folder: the room taken over, or its leftovers removed and its
// code remembered as ended.
void adoptRoom(Server &server, const fs::path &folder, int serial)
{
    Registry &registry = *server.registry;
    auto room = std::make_shared<Room>(server, server.io);
    room->serial = serial;
    room->folder = folder.string();
    bool seats = readSeats((folder / seatsName).string(), *room, server.codeKey);
    int link = connectToRoom((folder / linkName).string());
    pid_t pid = link >= 0 ? peerProcess(link) : -1;
    bool twice = false;
    {
        std::lock_guard lock(registry.mutex);
        twice = registry.rooms.count(room->code) != 0;
    }
    if (pid > 0 && (!seats || twice)) {
        // Seats that are not the ones a server wrote: nobody may have the
        // room, which is ended (and its folder removed when it has).
        close(link);
        logLine("room " + std::to_string(serial) + " has seats no server wrote; it is ended");
        room->code.clear();
        room->endWhy = "stopped";
        watchForEnd(room, pid);
        escalate(room, 0);
        return;
    }
    if (pid <= 0 || !assignLink(*room, link)) {
        if (link >= 0) close(link);
        if (seats) {
            std::lock_guard lock(registry.mutex);
            rememberEnded(registry, room->code, "died");
        }
        logLine("room " + std::to_string(serial) + " was gone; its folder is removed");
        removeRoomFolder(room->folder);
        return;
    }
    // Empty from now on: its players are on their way back.
    room->emptySince = server.now();
    linkInput(room);
    server.rooms[room->code] = room;
    {
        std::lock_guard lock(registry.mutex);
        registry.rooms[room->code] = {&server, room};
    }
    watchForEnd(room, pid);
    logLine("room " + std::to_string(serial) + " adopted");
    // Its seats as this server writes them (with its serial).
    keepSeats(*room);
    readRoom(room);
}

} // namespace

bool openRoomsFolder(Server &server)
{
    const Settings &settings = server.settings;
    server.roomsFolder = settings.playFolder + "/rooms/" + std::to_string(settings.port);
    std::error_code error;
    fs::create_directories(server.roomsFolder, error);
    for (const fs::path &folder :
         {fs::path(settings.playFolder) / "rooms", fs::path(server.roomsFolder)})
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
    if (!fs::is_directory(server.roomsFolder)) return false;
    struct stat info {
    };
    if (stat(settings.roomProgram.c_str(), &info) == 0) {
        server.roomProgramDevice = info.st_dev;
        server.roomProgramInode = info.st_ino;
    }
    return true;
}

bool lockRoomsFolder(Server &server)
{
    // Held until the process ends; no room inherits it.
    const std::string path = server.roomsFolder + "/lock";
    int handle = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (handle < 0) {
        logLine("cannot open " + path + ": " + std::strerror(errno));
        return false;
    }
    if (flock(handle, LOCK_EX | LOCK_NB) != 0) {
        logLine(errno == EWOULDBLOCK
                    ? "another server runs the rooms of port " +
                          std::to_string(server.settings.port) + " in " + server.settings.playFolder
                    : "cannot lock " + path + ": " + std::strerror(errno));
        close(handle);
        return false;
    }
    server.roomsLock = handle;
    return true;
}

bool roomsFolderFits(const Settings &settings)
{
    // The longest socket path a room is given: rooms/PORT/SERIAL/link.
    return std::strlen("rooms/65535/2147483647/link") < sizeof(sockaddr_un{}.sun_path) &&
           !settings.playFolder.empty();
}

void adoptRooms(Server &server)
{
    Registry &registry = *server.registry;
    std::istringstream next(smallFileText(server.roomsFolder + "/next-serial"));
    int serial = 0;
    if (next >> serial && serial > registry.nextRoomSerial) registry.nextRoomSerial = serial;
    std::error_code error;
    std::vector<std::pair<int, fs::path>> found;
    for (const fs::directory_entry &entry : fs::directory_iterator(server.roomsFolder, error)) {
        std::string name = entry.path().filename().string();
        // A room's folder is a folder of the server's user, never a link to
        // one elsewhere.
        struct stat info {
        };
        if (lstat(entry.path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid != geteuid() || name.empty() || name.size() > 9 ||
            name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        found.emplace_back(std::atoi(name.c_str()), entry.path());
    }
    for (const auto &[number, folder] : found) {
        if (number >= registry.nextRoomSerial) registry.nextRoomSerial = number + 1;
        Server *shard = nullptr;
        {
            std::lock_guard lock(registry.mutex);
            shard = roomShard(server);
        }
        adoptRoom(shard ? *shard : server, folder, number);
    }
    keepNextSerial(server, registry.nextRoomSerial);
}

std::string startRoom(Server &shard, const std::string &code, const std::string &maker)
{
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return "";
    for (int end : pair)
        sizeLinkBuffers(end);
    Registry &registry = *shard.registry;
    auto room = std::make_shared<Room>(shard, shard.io);
    room->code = code;
    room->maker = maker;
    room->seats[1].taken = true;
    room->seats[1].token = newSecret();
    int next = 0;
    {
        std::lock_guard lock(registry.mutex);
        room->serial = registry.nextRoomSerial++;
        next = registry.nextRoomSerial;
    }
    room->folder = roomFolderOf(shard, room->serial);
    keepNextSerial(shard, next);
    removeRoomFolder(room->folder);
    pid_t pid = -1;
    if (mkdir(room->folder.c_str(), 0700) == 0 &&
        writeWhole(room->folder + "/" + seatsName, seatsText(*room)))
        pid = spawnRoom(shard, pair[1], room->folder, room->serial);
    close(pair[1]);
    if (pid < 0 || !assignLink(*room, pair[0])) {
        close(pair[0]);
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        removeRoomFolder(room->folder);
        return "";
    }
    room->child = true;
    room->emptySince = SteadyClock::now();
    {
        std::lock_guard lock(registry.mutex);
        registry.rooms[code] = {&shard, room};
    }
    const std::string token = room->seats[1].token;
    // From here on the room is its shard's: the posting hands it over.
    asio::post(shard.io, [room, pid] {
        linkInput(room);
        room->server.rooms[room->code] = room;
        watchForEnd(room, pid);
        logLine("room " + std::to_string(room->serial) + " started");
        readRoom(room);
    });
    return token;
}

void keepSeats(const Room &room)
{
    if (!room.ended && !room.folder.empty())
        writeWhole(room.folder + "/" + seatsName, seatsText(room));
}

void sweepRooms(Server &server)
{
    auto now = server.now();
    for (auto &[code, room] : server.rooms) {
        if (!room->connections.empty() || room->endWhy == "idle") continue;
        // A room nobody ever joined ends sooner than one its players left.
        const int seconds =
            room->joined ? server.settings.idleSeconds : server.settings.unjoinedSeconds;
        if (now - room->emptySince >= std::chrono::seconds(seconds)) {
            room->endWhy = "idle";
            escalate(room, 0);
        }
    }
    server.sweepTimer.expires_after(std::chrono::seconds(1));
    server.sweepTimer.async_wait([&server](ErrorCode error) {
        if (!error) sweepRooms(server);
    });
}

void stopRooms(Server &server)
{
    server.sweepTimer.cancel();
    for (auto &[code, room] : server.rooms) {
        std::vector<ConnectionPtr> connections;
        for (auto &[id, connection] : room->connections)
            connections.push_back(connection);
        for (const ConnectionPtr &connection : connections)
            closeConnection(connection, closeServerRestarting, "server restarting");
        room->endTimer.cancel();
        closeLink(room);
        ErrorCode ignored;
        room->exitWatch.close(ignored);
    }
}
