// The rooms' processes. A room is a korvelin-room process of its own in the
// play folder, linked to the server by a SOCK_SEQPACKET socket pair on a
// known descriptor, so a fault in one ends that room and nothing else.
// Here: starting it, reading its link (the messages go to the relay),
// ending it and waiting for the process, and the sweep that ends rooms
// nobody sits in. Relies on the records of server.h and on relay.h.
#include "server/rooms.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "server/relay.h"

extern char **environ;

namespace
{

void readRoom(const RoomPtr &room)
{
    room->link.async_wait(asio::socket_base::wait_read, [room](ErrorCode error) {
        if (error) return endRoom(room);
        std::vector<uint8_t> &linkBuffer = room->server.linkBuffer;
        for (;;) {
            ErrorCode failed;
            asio::socket_base::message_flags flags = 0;
            size_t size = room->link.receive(asio::buffer(linkBuffer), 0, flags, failed);
            if (failed == asio::error::would_block || failed == asio::error::try_again) break;
            if (failed || size == 0) return endRoom(room);
            handleRoomMessage(room, linkBuffer.data(), size);
            if (room->ended) return;
        }
        readRoom(room);
    });
}

} // namespace

void endRoom(const RoomPtr &room)
{
    if (room->ended) return;
    room->ended = true;
    int status = 0;
    std::string why = room->endWhy;
    if (room->pid > 0) {
        waitpid(room->pid, &status, 0);
        if (WIFSIGNALED(status) && why == "exit") why = "died";
    }
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    logLine("room " + std::to_string(room->serial) + " ended (" + why + ", status " +
            std::to_string(code) + ")");
    tellEnd(*room, why, code);
    ErrorCode ignored;
    room->link.close(ignored);
    room->server.rooms.erase(room->code);
}

RoomPtr startRoom(Server &server, const std::string &code)
{
    const Settings &settings = server.settings;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return nullptr;
    int buffer = 4 << 20;
    for (int end : pair) {
        setsockopt(end, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
        setsockopt(end, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    }
    auto room = std::make_shared<Room>(server, server.io);
    room->code = code;
    room->serial = server.nextRoomSerial++;
    std::vector<std::string> arguments{settings.roomProgram};
    if (!settings.recordFolder.empty()) {
        arguments.push_back("--record");
        arguments.push_back(settings.recordFolder + "/room-" + std::to_string(room->serial) +
                            ".jsonl");
    }
    std::vector<char *> argv;
    for (std::string &a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pair[1], roomLinkDescriptor);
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
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    int failed = posix_spawn(&pid, settings.roomProgram.c_str(), &actions, &attributes, argv.data(),
                             environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(pair[1]);
    if (failed != 0) {
        close(pair[0]);
        logLine("a room could not be started: " + std::string(std::strerror(failed)));
        return nullptr;
    }
    room->pid = pid;
    room->createdAt = room->emptySince = server.now();
    room->toProcess = [weak = std::weak_ptr<Room>(room)](const std::string &message) {
        RoomPtr held = weak.lock();
        if (!held) return;
        ErrorCode lost;
        held->link.send(asio::buffer(message), 0, lost);
        // A room that cannot take input has ended; its link's read says so.
        if (lost) logLine("room " + std::to_string(held->serial) + ": input not delivered");
    };
    ErrorCode error;
    room->link.assign(asio::generic::seq_packet_protocol(AF_UNIX, 0), pair[0], error);
    if (!error) room->link.non_blocking(true, error);
    if (error) {
        close(pair[0]);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return nullptr;
    }
    server.rooms[code] = room;
    logLine("room " + std::to_string(room->serial) + " started");
    readRoom(room);
    return room;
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
            kill(room->pid, SIGTERM);
        }
    }
    server.sweepTimer.expires_after(std::chrono::seconds(1));
    server.sweepTimer.async_wait([&server](ErrorCode error) {
        if (!error) sweepRooms(server);
    });
}

// A room ends between two of its reads, never in the middle of writing a
// file.
void stopRooms(Server &server)
{
    server.sweepTimer.cancel();
    std::vector<RoomPtr> open;
    for (auto &[code, room] : server.rooms)
        open.push_back(room);
    for (const RoomPtr &room : open) {
        room->endWhy = "stopped";
        kill(room->pid, SIGTERM);
    }
    for (const RoomPtr &room : open)
        endRoom(room);
}
