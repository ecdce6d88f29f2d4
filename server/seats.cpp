// The WebSocket seats: each browser's connection reads one message at a
// time, checked by protocol.h before anything acts on it; its hello takes a
// new seat or a seat by its token, and the input of the seat that may act
// goes on to the room. Relies on relay.h for sending and on limits.h.
#include "server/seats.h"

#include <algorithm>

#include "server/limits.h"
#include "server/relay.h"
#include "server/secrets.h"

namespace
{

void welcome(const ConnectionPtr &connection, const RoomPtr &room, const std::string &token)
{
    int seat = 0;
    if (token.empty()) {
        for (int s = 1; s <= mostSeats && seat == 0; ++s)
            if (!room->seats[s].taken) seat = s;
        if (seat == 0) return closeConnection(connection, 4409, "room full");
        room->seats[seat].taken = true;
        room->seats[seat].token = newSecret();
    } else {
        for (int s = 1; s <= mostSeats && seat == 0; ++s)
            if (room->seats[s].taken && sameSecret(room->seats[s].token, token)) seat = s;
        if (seat == 0) return closeConnection(connection, 4403, "refused");
    }
    // The same seat from a new page: the old one is let go.
    ConnectionPtr old = room->seats[seat].connection;
    if (old && old != connection) closeConnection(old, 4001, "seat taken over");
    connection->seat = seat;
    connection->room = room;
    room->connections[connection->id] = connection;
    room->seats[seat].connection = connection;
    setActingSeat(*room);
    sendText(connection, "{\"t\":\"welcome\",\"seat\":" + std::to_string(seat) + ",\"token\":\"" +
                             room->seats[seat].token +
                             "\",\"room\":" + std::to_string(room->serial) + "}");
    tellSeats(*room, roomState(*room));
    std::string whole(1, linkWhole);
    linkPutU32(whole, connection->id);
    sendToRoom(*room, whole);
}

void handleInput(const ConnectionPtr &connection, const BrowserMessage &message)
{
    RoomPtr room = connection->room;
    if (!room || room->ended) return;
    if (message.kind == BrowserKind::seats) {
        // The host places the players before a game, never during one.
        if (connection->seat != 1 || room->playing) {
            room->dropped += 1;
        } else {
            std::copy(message.playerSeats, message.playerSeats + mostSeats, room->playerSeats);
            setActingSeat(*room);
        }
        tellSeats(*room, roomState(*room));
        return;
    }
    if (connection->seat != room->actingSeat) {
        room->dropped += 1;
        // Pointer motion is counted but not told at once: it comes often.
        if (message.kind != BrowserKind::move) tellSeats(*room, roomState(*room));
        return;
    }
    switch (message.kind) {
    case BrowserKind::key: {
        std::string out{linkKey, static_cast<char>(message.code),
                        static_cast<char>(message.scanCode)};
        return sendToRoom(*room, out);
    }
    case BrowserKind::move:
        return sendToRoom(*room, pointMessage(linkMove, -1, message.x, message.y));
    case BrowserKind::press:
        room->heldButtons |= message.buttons;
        room->heldX = message.x;
        room->heldY = message.y;
        return sendToRoom(*room, pointMessage(linkPress, message.buttons, message.x, message.y));
    case BrowserKind::release:
        room->heldButtons &= ~message.buttons;
        return sendToRoom(*room, pointMessage(linkRelease, message.buttons, message.x, message.y));
    default: return;
    }
}

void readBrowser(const ConnectionPtr &connection, const std::string &code)
{
    connection->ws.async_read(connection->buffer, [connection, code](ErrorCode error, size_t) {
        if (error) {
            connection->gone = true;
            detachFromRoom(connection);
            return;
        }
        if (connection->closing) return;
        auto data = connection->buffer.data();
        BrowserMessage message;
        bool wellFormed =
            connection->ws.got_binary() &&
            parseBrowserMessage(static_cast<const uint8_t *>(data.data()), data.size(), message);
        connection->buffer.consume(connection->buffer.size());
        if (!wellFormed) return closeConnection(connection, 4400, "malformed");
        if (!withinRate(*connection, connection->server.settings))
            return closeConnection(connection, 4429, "too fast");
        const bool greeted = connection->seat != 0;
        if (message.kind == BrowserKind::hello) {
            if (greeted) return closeConnection(connection, 4400, "malformed");
            auto &rooms = connection->server.rooms;
            auto found = rooms.find(code);
            if (found == rooms.end() || found->second->ended)
                return closeConnection(connection, 4404, "no such room");
            welcome(connection, found->second, message.token);
        } else {
            if (!greeted) return closeConnection(connection, 4400, "malformed");
            handleInput(connection, message);
        }
        readBrowser(connection, code);
    });
}

} // namespace

void startWebSocket(Server &server, tcp::socket &&socket, const Request &request,
                    const std::string &code)
{
    auto connection = std::make_shared<Connection>(server, std::move(socket));
    connection->id = server.nextConnectionId++;
    connection->tokens = server.settings.rateBurst;
    connection->ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    connection->ws.read_message_max(browserLargest);
    connection->ws.async_accept(request, [connection, code](ErrorCode error) {
        if (error) return;
        readBrowser(connection, code);
    });
}
