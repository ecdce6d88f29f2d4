// SPDX-License-Identifier: GPL-3.0-or-later
// A room's link: the SOCK_SEQPACKET socket to its process. Its messages
// are read as the link becomes readable, all of them at once into the
// shard's one buffer, and go to the relay; its hello and its end are the
// server's; the room's input goes out on it.
#include <sys/stat.h>

#include <memory>
#include <vector>

#include "server/relay.h"
#include "server/room_process.h"
#include "server/rooms.h"

namespace
{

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
                           info.st_dev == room.shard.files.roomProgramDevice &&
                           info.st_ino == room.shard.files.roomProgramInode;
    logLine("room " + std::to_string(room.serial) + " runs room program " + program +
            (installed ? ", the installed one" : ", an earlier one, until its game ends"));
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

} // namespace

void closeLink(const RoomPtr &room)
{
    ErrorCode ignored;
    room->link.close(ignored);
}

void readRoom(const RoomPtr &room)
{
    room->link.async_wait(asio::socket_base::wait_read, [room](ErrorCode error) {
        if (room->ended) return;
        if (error) return linkClosed(room);
        std::vector<uint8_t> &linkBuffer = room->shard.linkBuffer;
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
        if (lost) logRefusal(held->shard, "input not delivered", held->serial, "");
    };
    room->seatsChanged = [weak = std::weak_ptr<Room>(room)]() {
        if (RoomPtr held = weak.lock()) keepRoomFile(*held);
    };
}

bool assignLink(Room &room, int descriptor)
{
    ErrorCode error;
    room.link.assign(asio::generic::seq_packet_protocol(AF_UNIX, 0), descriptor, error);
    if (!error) room.link.non_blocking(true, error);
    return !error;
}
