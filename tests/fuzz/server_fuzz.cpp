// SPDX-License-Identifier: GPL-3.0-or-later
// The server's relay state driven by the fuzzer: connections joining rooms
// with and without tokens, leaving, stalling and reading again, sending
// every message in every order, rooms saying who acts and sending pictures
// (the whole one being made too), rooms ending, and time passing. After
// every step the records must agree: every byte queued is counted once, a
// room's connections are in it, its watchers are counted, a seat's
// connection is one of the room's, and every connection of a room that
// waits for its whole picture has one asked for it or waits for the next.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tests/room/relay_fixture.h"

namespace
{

struct Reader {
    const uint8_t *data;
    size_t size;
    size_t at = 0;
    bool more() const { return at < size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
};

void check(bool condition)
{
    if (!condition) std::abort();
}

void checkRecords(const Shard &shard)
{
    size_t queued = 0;
    for (const auto &[id, connection] : shard.connections) {
        size_t own = 0;
        for (const OutgoingPtr &message : connection->queue)
            own += message->data.size();
        check(own == connection->queuedBytes);
        check(!connection->gone);
        queued += own;
        if (connection->room) {
            check(connection->room->connections.count(id) == 1);
            check(!connection->closing);
        }
    }
    check(queued == shard.queuedBytes);
    for (const auto &[code, room] : shard.rooms) {
        int watchers = 0;
        for (const auto &[id, connection] : room->connections) {
            check(connection->room == room);
            if (connection->seat == 0) watchers += 1;
        }
        check(watchers == room->watchers);
        check(watchers <= shard.settings.mostWatchers);
        for (int s = 1; s <= mostSeats; ++s) {
            const ConnectionPtr &c = room->seats[s].connection;
            if (c) check(room->connections.count(c->id) == 1 && c->seat == s);
        }
        check(room->actingSeat >= 1 && room->actingSeat <= mostSeats);
        if (room->wholeFor == 0) check(room->wholeRiders.empty() && room->wholeNext.empty());
        if (!room->wholeStarted) check(room->wholeNext.empty());
        for (const auto &[id, connection] : room->connections) {
            if (connection->live) continue;
            const auto &riders = room->wholeRiders, &next = room->wholeNext;
            check(room->wholeFor == id || std::count(riders.begin(), riders.end(), id) == 1 ||
                  std::count(next.begin(), next.end(), id) == 1);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    RelayFixture f;
    f.settings.mostQueuedBytes = 600;
    f.settings.mostServerQueuedBytes = 1500;
    f.settings.mostWatchers = 2;
    f.settings.standInSeconds = 1;
    f.settings.helloSeconds = 2;
    f.settings.writeSeconds = 3;
    f.settings.rateBurst = 40;
    std::vector<RoomPtr> rooms;
    std::vector<ConnectionPtr> connections;
    Reader in{data, size};
    auto pickRoom = [&]() -> RoomPtr {
        return rooms.empty() ? nullptr : rooms[in.byte() % rooms.size()];
    };
    auto pickConnection = [&]() -> ConnectionPtr {
        return connections.empty() ? nullptr : connections[in.byte() % connections.size()];
    };
    for (int step = 0; step < 400 && in.more(); ++step) {
        switch (in.byte() % 10) {
        case 0:
            if (rooms.size() < 3) rooms.push_back(f.makeRoom());
            break;
        case 1:
            if (connections.size() < 24)
                connections.push_back(f.connect(in.byte() & 1 ? "127.0.0.1" : "127.0.0.2"));
            break;
        case 2: { // a hello: no token, a seat's token, or one of no seat
            ConnectionPtr c = pickConnection();
            RoomPtr room = pickRoom();
            if (!c || !room) break;
            const uint8_t how = in.byte();
            std::string token;
            if (how % 3 == 1) token = room->seats[1 + in.byte() % mostSeats].token;
            if (how % 3 == 2) token = newSecret();
            takeBrowserMessage(c, how & 8 ? newSecret() : room->code, RelayFixture::hello(token));
            break;
        }
        case 3: { // any bytes a browser may send, as the socket checks them
            ConnectionPtr c = pickConnection();
            const size_t length = in.byte() % 8;
            std::vector<uint8_t> bytes;
            for (size_t i = 0; i < length; ++i)
                bytes.push_back(in.byte());
            BrowserMessage message;
            if (!c || c->closing || c->gone) break;
            if (parseBrowserMessage(bytes.data(), bytes.size(), message))
                takeBrowserMessage(c, c->room ? c->room->code : "", message);
            else
                closeConnection(c, closeMalformed, "malformed");
            break;
        }
        case 4: { // the socket writes some, or none (a stalled seat)
            ConnectionPtr c = pickConnection();
            if (c) f.finish(c, in.byte() % 6);
            break;
        }
        case 5: { // the socket fails
            ConnectionPtr c = pickConnection();
            if (c) f.lose(c->id);
            break;
        }
        case 6: { // the room's process speaks
            RoomPtr room = pickRoom();
            if (!room || room->ended) break;
            const uint8_t what = in.byte();
            if (what % 4 == 0) {
                RelayFixture::actor(room, in.byte() % 3, in.byte() % 6, in.byte() & 1);
            } else if (what % 4 == 1) {
                std::string picture(1, static_cast<char>(1 + in.byte() % 7));
                picture += std::string(in.byte() % 200, 'p');
                RelayFixture::broadcast(room, picture);
            } else if (what % 4 == 2) {
                std::string pointer(1, static_cast<char>(picturePointer));
                linkPutU16(pointer, in.byte());
                linkPutU16(pointer, in.byte());
                pointer += static_cast<char>(in.byte() & 1);
                RelayFixture::broadcast(room, pointer);
            } else if (what & 8 && room->wholeFor != 0) {
                // The whole picture being made: a part of it, or its end.
                std::string message(1, what & 16 ? linkLive : linkTargeted);
                linkPutU32(message, room->wholeFor);
                if (message[0] == linkTargeted) message += std::string(in.byte() % 100, 'w');
                handleRoomMessage(room, reinterpret_cast<const uint8_t *>(message.data()),
                                  message.size());
            } else if (ConnectionPtr c = pickConnection()) {
                std::string message(1, what & 4 ? linkLive : linkTargeted);
                linkPutU32(message, c->id);
                message += std::string(in.byte() % 100, 't');
                handleRoomMessage(room, reinterpret_cast<const uint8_t *>(message.data()),
                                  message.size());
            }
            break;
        }
        case 7: { // time passes
            f.advance(std::chrono::milliseconds(in.byte() * 20));
            relayTick(f.shard);
            break;
        }
        case 8: { // a room ends
            RoomPtr room = pickRoom();
            if (!room || room->ended) break;
            room->ended = true;
            tellEnd(*room, in.byte() & 1 ? "stopped" : "exit", 0);
            f.shard.rooms.erase(room->code);
            f.registry->rooms.erase(room->code);
            break;
        }
        case 9: { // the server lets a connection go
            ConnectionPtr c = pickConnection();
            if (c)
                closeConnection(c, closeTooSlow, "too slow",
                                in.byte() & 1 ? Backlog::drop : Backlog::keep);
            break;
        }
        }
        checkRecords(f.shard);
    }
    return 0;
}
