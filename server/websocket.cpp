// SPDX-License-Identifier: GPL-3.0-or-later
// The browsers' WebSockets. Each browser's socket reads one message at a time,
// checked by protocol.h before the relay acts on it, and writes one queued
// message at a time (the relay's queue, through Connection::wake); a
// connection's record outlives its socket only until the socket is done.
// A socket runs on its room's shard: the listener hands the socket over as a
// descriptor, which becomes a socket of the shard's io_context here.
// Relies on relay.h for everything about rooms and on limits.h for its slot.
#include "server/websocket.h"

#include <unistd.h>

#include <algorithm>
#include <limits>

#include "server/relay.h"

namespace
{

// What a browser's frames take on the wire, on average at most: a header
// of six bytes and a message of a few. Every frame is counted against the
// connection's rate: a message and a control frame (a ping, a pong, the close)
// one by one, and all of them, empty continuation frames too, by these
// bytes, which the WebSocket reads without telling.
constexpr double frameBytes = 16;

// The bytes read from a browser, as a token bucket of the connection's rate
// in frameBytes; past it, the connection is told it is too fast, once.
struct ReadAllowance {
    double tokens = 0;
    SteadyClock::time_point last;
    double perSecond = 0, burst = 0;
    bool over = false;
    std::function<void()> tooFast;
};

struct BrowserReadPolicy {
    std::shared_ptr<ReadAllowance> allowance = std::make_shared<ReadAllowance>();

  private:
    friend class beast::rate_policy_access;
    static size_t unlimited() { return (std::numeric_limits<size_t>::max)(); }
    size_t available_read_bytes() const { return unlimited(); }
    size_t available_write_bytes() const { return unlimited(); }
    void transfer_read_bytes(size_t n)
    {
        ReadAllowance &a = *allowance;
        const auto now = SteadyClock::now();
        const double seconds = std::chrono::duration<double>(now - a.last).count();
        a.last = now;
        a.tokens = std::min(a.burst, a.tokens + std::max(seconds, 0.0) * a.perSecond) -
                   static_cast<double>(n);
        if (a.tokens < 0 && !a.over) {
            a.over = true;
            if (a.tooFast) a.tooFast();
        }
    }
    void transfer_write_bytes(size_t) {}
    void on_timer() {}
};

// A browser's stream names the io_context's own executor: the type-erased
// executor of a plain tcp::socket is copied and destroyed in every read
// and write, for every message.
using BrowserStream = beast::basic_stream<tcp, asio::io_context::executor_type, BrowserReadPolicy>;

struct BrowserSocket : std::enable_shared_from_this<BrowserSocket> {
    BrowserSocket(BrowserStream::socket_type &&socket, ConnectionPtr record, ConnectionSlotPtr held)
        : ws(BrowserReadPolicy{}, std::move(socket)), connection(std::move(record)),
          slot(std::move(held))
    {
    }
    websocket::stream<BrowserStream> ws;
    beast::flat_buffer buffer;
    ConnectionPtr connection;
    ConnectionSlotPtr slot;
    std::string code;
    bool accepted = false; // the upgrade is answered; writes may begin
    bool closeSent = false;
};
using BrowserSocketPtr = std::shared_ptr<BrowserSocket>;

// The close handshake; the connection is lost once it is done.
void sendClose(const BrowserSocketPtr &socket, uint16_t code, const std::string &why)
{
    socket->closeSent = true;
    websocket::close_reason reason(static_cast<websocket::close_code>(code), why);
    socket->ws.async_close(reason, [socket](ErrorCode) {
        connectionLost(socket->connection);
        ErrorCode ignored;
        beast::get_lowest_layer(socket->ws).socket().close(ignored);
    });
}

void writeNext(const BrowserSocketPtr &socket)
{
    Connection &connection = *socket->connection;
    if (!socket->accepted || socket->closeSent) return;
    if (connection.writing || connection.queue.empty() || connection.gone) return;
    connection.writing = true;
    connection.writingSince = connection.shard.now();
    OutgoingPtr next = connection.queue.front();
    if (next->close) return sendClose(socket, next->closeCode, next->data);
    socket->ws.binary(next->binary);
    socket->ws.async_write(asio::buffer(next->data), [socket](ErrorCode error, size_t) {
        if (error) return connectionLost(socket->connection);
        messageWritten(socket->connection);
        writeNext(socket);
    });
}

void readBrowser(const BrowserSocketPtr &socket)
{
    socket->ws.async_read(socket->buffer, [socket](ErrorCode error, size_t) {
        const ConnectionPtr &connection = socket->connection;
        if (error) {
            if (error == beast::error::timeout && connection->greeted) {
                const int serial = connection->room ? connection->room->serial : 0;
                logRefusal(connection->shard, "a silent seat was let go", serial, connection->peer);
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

// Closes the connection as too fast, after the read or write under way (it is
// told so from inside the WebSocket's own read).
void tooFastSoon(const ConnectionPtr &connection)
{
    asio::post(connection->shard.io, [connection] {
        if (connection->closing || connection->gone) return;
        const int serial = connection->room ? connection->room->serial : 0;
        logRefusal(connection->shard, "too many frames (4429)", serial, connection->peer);
        closeConnection(connection, closeTooFast, "too fast");
    });
}

} // namespace

void startWebSocket(Shard &shard, HandedSocket handed, const Request &request,
                    const std::string &code, ConnectionSlotPtr slot, const std::string &peer)
{
    BrowserStream::socket_type own(shard.io.get_executor());
    ErrorCode unset;
    own.assign(handed.protocol, handed.descriptor, unset);
    if (unset) {
        ::close(handed.descriptor);
        return;
    }
    // A pointer message is a few bytes, sent at once: it must not wait for
    // the browser to acknowledge the one before.
    own.set_option(tcp::no_delay(true), unset);
    auto connection = std::make_shared<Connection>(shard);
    connection->id = shard.nextConnectionId++;
    connection->peer = peer;
    connection->tokens = shard.settings.rateBurst;
    connection->lastRefill = connection->openedAt = shard.now();
    auto socket = std::make_shared<BrowserSocket>(std::move(own), connection, std::move(slot));
    socket->code = code;
    std::weak_ptr<BrowserSocket> weak = socket;
    connection->wake = [weak] {
        if (auto held = weak.lock()) writeNext(held);
    };
    connection->abandon = [weak] {
        if (auto held = weak.lock()) {
            ErrorCode ignored;
            beast::get_lowest_layer(held->ws).socket().close(ignored);
        }
    };
    shard.connections[connection->id] = connection;
    std::weak_ptr<Connection> record = connection;
    ReadAllowance &allowance = *socket->ws.next_layer().rate_policy().allowance;
    allowance.perSecond = shard.settings.ratePerSecond * frameBytes;
    // The moves' bucket holds a stalled network's backlog: the bytes may
    // come in one burst as large.
    allowance.burst = allowance.tokens =
        std::max(shard.settings.rateBurst,
                 shard.settings.ratePerSecond * shard.settings.backlogSeconds) *
        frameBytes;
    allowance.last = SteadyClock::now();
    allowance.tooFast = [record] {
        if (auto held = record.lock()) tooFastSoon(held);
    };
    std::weak_ptr<BrowserSocket> weakSocket = socket;
    socket->ws.control_callback(
        [record, weakSocket, shared = socket->ws.next_layer().rate_policy().allowance](
            websocket::frame_type kind, beast::string_view) {
            auto held = record.lock();
            auto open = weakSocket.lock();
            // A close code no endpoint may send is not echoed: it is a fault of
            // the protocol, answered as one at once, ahead of the echo (and of
            // what was queued).
            if (held && open && kind == websocket::frame_type::close &&
                open->ws.reason().code >= 5000 && !open->closeSent && !held->gone) {
                closeConnection(held, closeProtocolError, "protocol error", Backlog::drop);
                if (open->accepted && !open->closeSent)
                    sendClose(open, closeProtocolError, "protocol error");
                return;
            }
            if (held && !shared->over && !held->closing && !held->gone &&
                !withinRate(*held, held->shard.settings, held->shard.now())) {
                shared->over = true;
                tooFastSoon(held);
            }
        });
    socket->ws.set_option(websocket::stream_base::decorator([](websocket::response_type &answer) {
        // The answer names the program, not the library it is built on.
        answer.set(http::field::server, "korvelin-server");
    }));
    // A browser that goes silent is pinged, and let go when it does not
    // answer: its seat is known to be empty within a few seconds, not after
    // the minutes a dead network's TCP takes to give up.
    auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
    timeouts.idle_timeout = std::chrono::seconds(shard.settings.livenessSeconds);
    timeouts.keep_alive_pings = true;
    socket->ws.set_option(timeouts);
    socket->ws.read_message_max(browserLargest);
    // Handed over just before the server stopped: told so once the upgrade
    // is answered.
    if (shard.stopping) closeConnection(connection, closeServerRestarting, "server restarting");
    socket->ws.async_accept(request, [socket](ErrorCode error) {
        if (error) return connectionLost(socket->connection);
        socket->accepted = true;
        readBrowser(socket);
        writeNext(socket);
    });
}

void closeWebSockets(Shard &shard)
{
    std::vector<ConnectionPtr> all;
    for (const auto &[id, connection] : shard.connections)
        all.push_back(connection);
    for (const ConnectionPtr &connection : all)
        closeConnection(connection, closeGoingAway, "server stopping");
}
