// SPDX-License-Identifier: GPL-3.0-or-later
// The WebSocket seats. Each browser's socket reads one message at a time,
// checked by protocol.h before the relay acts on it, and writes one queued
// message at a time (the relay's queue, through Connection::wake); a
// connection's record outlives its socket only until the socket is done.
// A seat runs on its room's shard: the listener hands the socket over as a
// descriptor, which becomes a socket of the shard's io_context here.
// Relies on relay.h for everything about rooms and on limits.h for its slot.
#include "server/seats.h"

#include <unistd.h>

#include "server/relay.h"

namespace
{

// A seat's stream names the io_context's own executor: the type-erased
// executor of a plain tcp::socket is copied and destroyed in every read
// and write, for every message.
using SeatStream = beast::basic_stream<tcp, asio::io_context::executor_type>;

struct SeatSocket : std::enable_shared_from_this<SeatSocket> {
    SeatSocket(SeatStream::socket_type &&socket, ConnectionPtr record, ConnectionSlotPtr held)
        : ws(std::move(socket)), connection(std::move(record)), slot(std::move(held))
    {
    }
    websocket::stream<SeatStream> ws;
    beast::flat_buffer buffer;
    ConnectionPtr connection;
    ConnectionSlotPtr slot;
    std::string code;
    bool accepted = false; // the upgrade is answered; writes may begin
};
using SeatSocketPtr = std::shared_ptr<SeatSocket>;

// Called both by the relay through wake and by the end of each write. Nothing here clears writing,
// so the call after messageWritten starts another write only if it has been cleared by then.
void writeNext(const SeatSocketPtr &socket)
{
    Connection &connection = *socket->connection;
    // A message can be queued while the upgrade is still being answered; it waits, and
    // startWebSocket calls again once accepted is set.
    if (!socket->accepted) return;
    if (connection.writing || connection.queue.empty() || connection.gone) return;
    connection.writing = true;
    connection.writingSince = connection.server.now();
    OutgoingPtr next = connection.queue.front();
    if (next->close) {
        websocket::close_reason reason(static_cast<websocket::close_code>(next->closeCode),
                                       next->data);
        socket->ws.async_close(reason, [socket](ErrorCode) {
            connectionLost(socket->connection);
            ErrorCode ignored;
            beast::get_lowest_layer(socket->ws).socket().close(ignored);
        });
        return;
    }
    socket->ws.binary(next->binary);
    // The buffer only points into the message at the queue's front, so that message has to stay
    // alive until the handler has run.
    socket->ws.async_write(asio::buffer(next->data), [socket](ErrorCode error, size_t) {
        if (error) return connectionLost(socket->connection);
        messageWritten(socket->connection);
        writeNext(socket);
    });
}

void readBrowser(const SeatSocketPtr &socket)
{
    socket->ws.async_read(socket->buffer, [socket](ErrorCode error, size_t) {
        const ConnectionPtr &connection = socket->connection;
        if (error) {
            if (error == beast::error::timeout && connection->greeted) {
                const int serial = connection->room ? connection->room->serial : 0;
                logRefusal(connection->server, "a silent seat was let go", serial,
                           connection->peer);
            }
            // Whatever was still to be written goes nowhere now.
            if (!connection->writing)
                connectionLost(connection);
            else {
                ErrorCode ignored;
                beast::get_lowest_layer(socket->ws).socket().close(ignored);
            }
            return;
        }
        if (connection->closing || connection->gone) return;
        auto data = socket->buffer.data();
        BrowserMessage message;
        bool wellFormed =
            socket->ws.got_binary() &&
            parseBrowserMessage(static_cast<const uint8_t *>(data.data()), data.size(), message);
        socket->buffer.consume(socket->buffer.size());
        if (!wellFormed) return closeConnection(connection, closeMalformed, "malformed");
        takeBrowserMessage(connection, socket->code, message);
        if (connection->closing || connection->gone) return;
        readBrowser(socket);
    });
}

} // namespace

void startWebSocket(Server &server, HandedSocket handed, const Request &request,
                    const std::string &code, ConnectionSlotPtr slot, const std::string &peer)
{
    SeatStream::socket_type own(server.io.get_executor());
    ErrorCode unset;
    own.assign(handed.protocol, handed.descriptor, unset);
    if (unset) {
        ::close(handed.descriptor);
        return;
    }
    // A pointer message is a few bytes, sent at once: it must not wait for
    // the browser to acknowledge the one before.
    own.set_option(tcp::no_delay(true), unset);
    auto connection = std::make_shared<Connection>(server);
    connection->id = server.nextConnectionId++;
    connection->peer = peer;
    connection->tokens = server.settings.rateBurst;
    connection->lastRefill = connection->openedAt = server.now();
    auto socket = std::make_shared<SeatSocket>(std::move(own), connection, std::move(slot));
    socket->code = code;
    std::weak_ptr<SeatSocket> weak = socket;
    connection->wake = [weak] {
        if (auto held = weak.lock()) writeNext(held);
    };
    connection->abandon = [weak] {
        if (auto held = weak.lock()) {
            ErrorCode ignored;
            beast::get_lowest_layer(held->ws).socket().close(ignored);
        }
    };
    server.connections[connection->id] = connection;
    // A browser that goes silent is pinged, and let go when it does not
    // answer: its seat is known to be empty within a few seconds, not after
    // the minutes a dead network's TCP takes to give up.
    auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
    timeouts.idle_timeout = std::chrono::seconds(server.settings.livenessSeconds);
    timeouts.keep_alive_pings = true;
    socket->ws.set_option(timeouts);
    socket->ws.read_message_max(browserLargest);
    socket->ws.async_accept(request, [socket](ErrorCode error) {
        if (error) return connectionLost(socket->connection);
        socket->accepted = true;
        readBrowser(socket);
        writeNext(socket);
    });
}

void closeWebSockets(Server &server)
{
    // Closing a connection may change the server's map, so the loop that closes runs over a copy,
    // whose pointers also keep each record alive.
    std::vector<ConnectionPtr> all;
    for (const auto &[id, connection] : server.connections)
        all.push_back(connection);
    for (const ConnectionPtr &connection : all)
        closeConnection(connection, closeGoingAway, "server stopping");
}
