// SPDX-License-Identifier: GPL-3.0-or-later
// The rooms' processes. A room is a korvelin-room process of its own in the
// play folder, linked to the server by a SOCK_SEQPACKET socket, so a fault in
// one ends that room and nothing else. Here: starting it with its limits,
// and adopting the rooms a server before this one left running. Its
// process's end is room_exit.cpp's, its folder and room file
// room_file.cpp's, its link room_link.cpp's, its ending and the sweep
// room_ending.cpp's (room_process.h between them). Relies on the records
// of server.h.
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
// and its room file, named `seats` (the code, its serial, the seats'
// tokens, whether anybody
// joined it, who plays whom; 0600 in a 0700 folder), written by the server
// whenever they change. The server that runs a port's rooms holds the lock
// of their folder.
#include "server/rooms.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include "server/registry.h"
#include "server/room_process.h"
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

pid_t spawnRoom(const Shard &shard, int link, const std::string &folder, int serial)
{
    const Settings &settings = shard.settings;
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
void adoptRoom(Shard &shard, const fs::path &folder, int serial)
{
    Registry &registry = *shard.registry;
    auto room = std::make_shared<Room>(shard, shard.io);
    room->serial = serial;
    room->folder = folder.string();
    const bool known = readRoomFile((folder / roomFileName).string(), *room, shard.files.codeKey);
    int link = connectToRoom((folder / linkName).string());
    pid_t pid = link >= 0 ? peerProcess(link) : -1;
    // Rooms are adopted before the shards' threads start, on the
    // listener's: nobody else lists a room meanwhile.
    const bool twice = roomListed(registry, room->code);
    if (pid > 0 && (!known || twice)) {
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
        if (known) rememberEndedRoom(registry, room->code, "died");
        logLine("room " + std::to_string(serial) + " was gone; its folder is removed");
        removeRoomFolder(room->folder);
        return;
    }
    // Empty from now on: its players are on their way back.
    room->emptySince = shard.now();
    linkInput(room);
    shard.rooms[room->code] = room;
    listAdoptedRoom(registry, room);
    watchForEnd(room, pid);
    logLine("room " + std::to_string(serial) + " adopted");
    // Its room file as this server writes it (with its serial).
    keepRoomFile(*room);
    readRoom(room);
}

} // namespace

void adoptRooms(Listener &listener)
{
    Registry &registry = *listener.registry;
    std::istringstream next(smallFileText(listener.files.roomsFolder + "/next-serial"));
    int serial = 0;
    if (next >> serial) raiseNextSerial(registry, serial);
    std::error_code error;
    std::vector<std::pair<int, fs::path>> found;
    for (const fs::directory_entry &entry :
         fs::directory_iterator(listener.files.roomsFolder, error)) {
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
        raiseNextSerial(registry, number + 1);
        Shard *shard = roomShard(registry);
        adoptRoom(shard ? *shard : *registry.shards.front(), folder, number);
    }
    keepNextSerial(listener.files, nextSerial(registry));
}

std::string startRoom(const RoomPtr &room)
{
    Shard &shard = room->shard;
    Registry &registry = *shard.registry;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
        unlistRoom(registry, room);
        return "";
    }
    for (int end : pair)
        sizeLinkBuffers(end);
    room->seats[1].taken = true;
    room->seats[1].token = newSecret();
    room->folder = roomFolderOf(shard, room->serial);
    keepNextSerial(shard.files, nextSerial(registry));
    removeRoomFolder(room->folder);
    pid_t pid = -1;
    if (mkdir(room->folder.c_str(), 0700) == 0 &&
        writeWhole(room->folder + "/" + roomFileName, roomFileText(*room)))
        pid = spawnRoom(shard, pair[1], room->folder, room->serial);
    close(pair[1]);
    if (pid < 0 || !assignLink(*room, pair[0])) {
        close(pair[0]);
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        removeRoomFolder(room->folder);
        unlistRoom(registry, room);
        return "";
    }
    room->child = true;
    room->emptySince = SteadyClock::now();
    const std::string token = room->seats[1].token;
    // From here on the room is its shard's: the posting hands it over.
    asio::post(shard.io, [room, pid] {
        linkInput(room);
        room->shard.rooms[room->code] = room;
        watchForEnd(room, pid);
        logLine("room " + std::to_string(room->serial) + " started");
        readRoom(room);
    });
    return token;
}
