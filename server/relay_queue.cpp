// SPDX-License-Identifier: GPL-3.0-or-later
// Each seat's queue of messages: bounded for the seat and for the server
// together, its bytes counted for the seat, its shard and the server; the
// close handshake, and a connection's leaving its room. The socket writes
// what is queued through Connection::wake.
#include <memory>

#include "server/limits.h"
#include "server/relay.h"

namespace
{

void wake(const ConnectionPtr &connection)
{
    if (connection->wake && !connection->writing && !connection->gone) connection->wake();
}

// The bytes a connection queued count for it, its shard and the server.
void account(Connection &connection, size_t bytes)
{
    connection.queuedBytes += bytes;
    connection.shard.queuedBytes += bytes;
    connection.shard.registry->queuedBytes += bytes;
}

void forget(Connection &connection, size_t bytes)
{
    connection.queuedBytes -= bytes;
    connection.shard.queuedBytes -= bytes;
    connection.shard.registry->queuedBytes -= bytes;
}

// Everything queued but the message being written.
void dropBacklog(Connection &connection)
{
    size_t keep = connection.writing ? 1 : 0;
    while (connection.queue.size() > keep) {
        forget(connection, connection.queue.back()->data.size());
        connection.queue.pop_back();
    }
}

void detachFromRoom(const ConnectionPtr &connection)
{
    RoomPtr room = connection->room;
    if (!room) return;
    connection->room.reset();
    room->connections.erase(connection->id);
    if (room->connections.empty()) room->emptySince = room->shard.now();
    if (connection->seat == 0) {
        room->watchers -= 1;
    } else if (room->seats[connection->seat].connection == connection) {
        room->seats[connection->seat].connection.reset();
        room->seats[connection->seat].leftAt = room->shard.now();
    }
    if (!room->ended) {
        setActingSeat(*room);
        tellSeats(*room, roomState(*room));
    }
}

} // namespace

void send(const ConnectionPtr &connection, const OutgoingPtr &message)
{
    if (connection->closing || connection->gone) return;
    Shard &shard = connection->shard;
    const size_t size = message->data.size();
    // A seat that is behind while the server's queues are full is let go,
    // as is one that is far behind on its own.
    const bool behind = connection->queue.size() > (connection->writing ? 1u : 0u);
    if (connection->queuedBytes + size > shard.settings.mostQueuedBytes ||
        (behind && shard.registry->queuedBytes + size > shard.settings.mostServerQueuedBytes)) {
        const int serial = connection->room ? connection->room->serial : 0;
        logRefusal(shard, "a seat fell behind (4408)", serial, connection->peer);
        closeConnection(connection, closeTooSlow, "too slow", Backlog::drop);
        return;
    }
    connection->queue.push_back(message);
    account(*connection, size);
    wake(connection);
}

void sendText(const ConnectionPtr &connection, const std::string &text)
{
    auto message = std::make_shared<Outgoing>();
    message->data = text;
    message->binary = false;
    send(connection, message);
}

void closeConnection(const ConnectionPtr &connection, uint16_t code, const std::string &reason,
                     Backlog backlog)
{
    if (connection->closing || connection->gone) return;
    connection->closing = true;
    if (backlog == Backlog::drop) dropBacklog(*connection);
    detachFromRoom(connection);
    auto message = std::make_shared<Outgoing>();
    message->close = true;
    message->closeCode = code;
    message->data = reason;
    connection->queue.push_back(message);
    account(*connection, reason.size());
    wake(connection);
}

void messageWritten(const ConnectionPtr &connection)
{
    connection->writing = false;
    if (connection->queue.empty()) return;
    forget(*connection, connection->queue.front()->data.size());
    connection->queue.pop_front();
}

void connectionLost(const ConnectionPtr &connection)
{
    connection->writing = false;
    connection->gone = true;
    dropBacklog(*connection); // all of it: nothing is being written
    detachFromRoom(connection);
    // Its wake and abandon stay: one of them may be what called this.
    connection->shard.connections.erase(connection->id);
}
