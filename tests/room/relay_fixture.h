// SPDX-License-Identifier: GPL-3.0-or-later
// The server's relay with no sockets and no processes: rooms whose input is
// kept in a list, connections whose writes finish only when the test says,
// and a clock the test moves. The relay's test and the server's fuzz
// target share it.
#pragma once

#include <string>
#include <vector>

#include "server/relay.h"
#include "server/secrets.h"

struct RelayFixture {
    RelayFixture()
    {
        registry->shards = {&shard};
        shard.fixedNow = SteadyClock::time_point{} + std::chrono::hours(1);
        files.codeKey = std::string(32, 'k');
        // A server's start works out its most rooms from the machine.
        settings.mostRooms = 64;
    }
    ~RelayFixture()
    {
        // The records hold one another (a room its connections, a
        // connection its room); let go of them all.
        for (auto &[id, connection] : shard.connections)
            connection->room.reset();
        for (auto &[code, room] : shard.rooms) {
            room->connections.clear();
            for (Seat &seat : room->seats)
                seat.connection.reset();
        }
        registry->rooms.clear();
    }

    // The records the server is made of, as main makes them: one shard,
    // and the listener beside it.
    Settings settings;
    ServerFiles files;
    std::shared_ptr<Registry> registry = std::make_shared<Registry>();
    Shard shard{settings, files, registry};
    Listener listener{settings, files, registry};
    std::map<int, std::vector<std::string>> input; // by room serial

    void advance(std::chrono::milliseconds by) { *shard.fixedNow += by; }

    // A room as the server makes one, its host's seat taken.
    RoomPtr makeRoom()
    {
        auto room = std::make_shared<Room>(shard, shard.io);
        room->code = newRoomCode(files.codeKey);
        room->serial = registry->nextRoomSerial++;
        room->emptySince = shard.now();
        room->seats[1].taken = true;
        room->seats[1].token = newSecret();
        room->toProcess = [this, serial = room->serial](const std::string &message) {
            input[serial].push_back(message);
        };
        shard.rooms[room->code] = room;
        registry->rooms[room->code] = {&shard, room};
        return room;
    }

    // A connection after its upgrade. Its socket takes the front of the
    // queue at once and finishes writing it when finish() says.
    ConnectionPtr connect(const std::string &peer = "127.0.0.1")
    {
        auto connection = std::make_shared<Connection>(shard);
        connection->id = shard.nextConnectionId++;
        connection->peer = peer;
        connection->tokens = settings.rateBurst;
        connection->lastRefill = connection->openedAt = shard.now();
        Connection *raw = connection.get();
        connection->wake = [raw] {
            if (!raw->queue.empty()) {
                raw->writing = true;
                raw->writingSince = raw->shard.now();
            }
        };
        connection->abandon = [this, id = connection->id] { lose(id); };
        shard.connections[connection->id] = connection;
        return connection;
    }

    void lose(uint32_t id)
    {
        auto found = shard.connections.find(id);
        if (found != shard.connections.end()) connectionLost(ConnectionPtr(found->second));
    }

    // Up to n writes finish; what they wrote is added to written. A close
    // frame ends the connection.
    void finish(const ConnectionPtr &connection, size_t n,
                std::vector<OutgoingPtr> *written = nullptr)
    {
        for (size_t i = 0; i < n && connection->writing && !connection->gone; ++i) {
            OutgoingPtr front = connection->queue.front();
            if (written) written->push_back(front);
            if (front->close) {
                connectionLost(connection);
                return;
            }
            messageWritten(connection);
            if (connection->wake) connection->wake();
        }
    }

    static BrowserMessage hello(const std::string &token = "")
    {
        BrowserMessage message;
        message.kind = BrowserKind::hello;
        message.token = token;
        return message;
    }

    static BrowserMessage key(int code)
    {
        BrowserMessage message;
        message.kind = BrowserKind::key;
        message.code = code;
        return message;
    }

    // A connection that has said hello in the room.
    ConnectionPtr join(const RoomPtr &room, const std::string &token = "",
                       const std::string &peer = "127.0.0.1")
    {
        ConnectionPtr connection = connect(peer);
        takeBrowserMessage(connection, room->code, hello(token));
        return connection;
    }

    // The room's process says who may act.
    static void actor(const RoomPtr &room, int kind, int player, bool playing)
    {
        const uint8_t message[] = {static_cast<uint8_t>(linkActor), static_cast<uint8_t>(kind),
                                   static_cast<uint8_t>(player), static_cast<uint8_t>(playing)};
        handleRoomMessage(room, message, sizeof message);
    }

    static void broadcast(const RoomPtr &room, const std::string &picture)
    {
        std::string message = linkBroadcast + picture;
        handleRoomMessage(room, reinterpret_cast<const uint8_t *>(message.data()), message.size());
    }

    static void live(const RoomPtr &room, const ConnectionPtr &connection)
    {
        std::string message(1, linkLive);
        linkPutU32(message, connection->id);
        handleRoomMessage(room, reinterpret_cast<const uint8_t *>(message.data()), message.size());
    }
};
