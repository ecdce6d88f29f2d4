// SPDX-License-Identifier: GPL-3.0-or-later
// The whole picture for the connections that come into a room (see
// relay_whole.h): asked of the room's process for one connection, taken by
// every one that came in before it began, and asked again for those that
// came after.
#include "server/relay_whole.h"

#include <memory>
#include <vector>

#include "server/relay.h"

namespace
{

// The whole picture ended: the next one is asked for those who came in
// while it was being made.
void wholeDone(Room &room)
{
    room.wholeFor = 0;
    room.wholeStarted = false;
    room.wholeRiders.clear();
    std::vector<uint32_t> next;
    next.swap(room.wholeNext);
    for (uint32_t id : next)
        if (room.connections.count(id) != 0) wantWhole(room, id);
}

} // namespace

void askForWhole(Room &room, uint32_t id)
{
    room.wholeFor = id;
    room.wholeStarted = false;
    room.wholeAskedAt = room.shard.now();
    std::string whole(1, linkWhole);
    linkPutU32(whole, id);
    sendToRoom(room, whole);
}

// The connection is given the whole picture: the one being made when it
// has not begun, else the next one.
void wantWhole(Room &room, uint32_t id)
{
    if (room.wholeFor == 0)
        askForWhole(room, id);
    else if (!room.wholeStarted)
        room.wholeRiders.push_back(id);
    else
        room.wholeNext.push_back(id);
}

// A part of the whole picture being made, or its end: for the connection
// it was asked for and every one that takes the same answer.
void wholeMessage(const RoomPtr &room, const uint8_t *data, size_t size)
{
    std::vector<ConnectionPtr> takers;
    for (uint32_t id : room->wholeRiders) {
        auto found = room->connections.find(id);
        if (found != room->connections.end()) takers.push_back(found->second);
    }
    auto asked = room->connections.find(room->wholeFor);
    if (asked != room->connections.end()) takers.insert(takers.begin(), asked->second);
    if (data[0] == linkLive) {
        for (const ConnectionPtr &connection : takers)
            connection->live = true;
        return wholeDone(*room);
    }
    room->wholeStarted = true;
    auto message = std::make_shared<Outgoing>();
    message->data.assign(reinterpret_cast<const char *>(data + 5), size - 5);
    for (const ConnectionPtr &connection : takers) {
        if (size == 11 && data[5] == picturePointer) connection->lastPointer = message->data;
        send(connection, message);
    }
}
