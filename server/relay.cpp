// The relay between a room and its seats: each seat's queue of messages
// and its one write at a time, the room's state text, input on to the
// room's process and the room's picture out to the seats.
#include "server/relay.h"

#include <deque>
#include <sstream>

namespace
{

void writeNext(const ConnectionPtr &connection)
{
    if (connection->writing || connection->queue.empty() || connection->gone) return;
    connection->writing = true;
    OutgoingPtr next = connection->queue.front();
    if (next->close) {
        websocket::close_reason reason(static_cast<websocket::close_code>(next->closeCode),
                                       next->data);
        connection->ws.async_close(reason, [connection](ErrorCode) {
            connection->writing = false;
            connection->gone = true;
            connection->queue.clear();
        });
        return;
    }
    connection->ws.binary(next->binary);
    connection->ws.async_write(asio::buffer(next->data), [connection](ErrorCode error, size_t) {
        connection->writing = false;
        if (!connection->queue.empty()) {
            connection->queuedBytes -= connection->queue.front()->data.size();
            connection->queue.pop_front();
        }
        if (error) {
            connection->gone = true;
            connection->queue.clear();
            return;
        }
        writeNext(connection);
    });
}

int actingSeatOf(const Room &room)
{
    if (room.actorKind != actorHuman || room.actorPlayer < 1 || room.actorPlayer > mostSeats)
        return 1;
    int seat = room.playerSeats[room.actorPlayer - 1];
    return seat >= 1 && room.seats[seat].taken ? seat : 1;
}

} // namespace

void send(const ConnectionPtr &connection, const OutgoingPtr &message)
{
    if (connection->closing || connection->gone) return;
    connection->queue.push_back(message);
    connection->queuedBytes += message->data.size();
    if (connection->queuedBytes > connection->server.settings.mostQueuedBytes) {
        closeConnection(connection, 4408, "too slow");
        return;
    }
    writeNext(connection);
}

void sendText(const ConnectionPtr &connection, const std::string &text)
{
    auto message = std::make_shared<Outgoing>();
    message->data = text;
    message->binary = false;
    send(connection, message);
}

void closeConnection(const ConnectionPtr &connection, uint16_t code, const std::string &reason)
{
    if (connection->closing || connection->gone) return;
    detachFromRoom(connection);
    auto message = std::make_shared<Outgoing>();
    message->close = true;
    message->closeCode = code;
    message->data = reason;
    connection->queue.push_back(message);
    connection->closing = true;
    writeNext(connection);
}

void detachFromRoom(const ConnectionPtr &connection)
{
    RoomPtr room = connection->room;
    if (!room) return;
    connection->room.reset();
    room->connections.erase(connection->id);
    if (connection->seat > 0 && room->seats[connection->seat].connection == connection)
        room->seats[connection->seat].connection.reset();
    if (room->connections.empty()) room->emptySince = SteadyClock::now();
    if (!room->ended) tellSeats(*room, roomState(*room));
}

std::string roomState(const Room &room)
{
    std::ostringstream out;
    out << "{\"t\":\"room\",\"seats\":[";
    for (int s = 1; s <= mostSeats; ++s)
        out << (s > 1 ? "," : "") << "{\"taken\":" << (room.seats[s].taken ? "true" : "false")
            << ",\"here\":" << (room.seats[s].connection ? "true" : "false") << "}";
    out << "],\"players\":[";
    for (int p = 0; p < mostSeats; ++p)
        out << (p > 0 ? "," : "") << room.playerSeats[p];
    out << "],\"act\":" << room.actingSeat << ",\"playing\":" << (room.playing ? "true" : "false")
        << ",\"dropped\":" << room.dropped << "}";
    return out.str();
}

void tellSeats(Room &room, const std::string &text)
{
    auto message = std::make_shared<Outgoing>();
    message->data = text;
    message->binary = false;
    for (auto &[id, connection] : room.connections)
        send(connection, message);
}

void sendToRoom(Room &room, const std::string &message)
{
    if (room.ended) return;
    ErrorCode error;
    room.link.send(asio::buffer(message), 0, error);
    // A room that cannot take input has ended; its link's read says so.
    if (error) logLine("room " + std::to_string(room.serial) + ": input not delivered");
}

std::string pointMessage(char kind, int buttons, int x, int y)
{
    std::string out(1, kind);
    if (buttons >= 0) out += static_cast<char>(buttons);
    linkPutU16(out, static_cast<unsigned>(x));
    linkPutU16(out, static_cast<unsigned>(y));
    return out;
}

// So that a click begun by one seat can never be held on through another's
// turn.
void setActingSeat(Room &room)
{
    int seat = actingSeatOf(room);
    if (seat == room.actingSeat) return;
    if (room.heldButtons != 0) {
        sendToRoom(room, pointMessage(linkRelease, room.heldButtons, room.heldX, room.heldY));
        room.heldButtons = 0;
    }
    room.actingSeat = seat;
}

void handleRoomMessage(const RoomPtr &room, const uint8_t *data, size_t size)
{
    if (size == 0) return;
    switch (data[0]) {
    case linkBroadcast: {
        auto message = std::make_shared<Outgoing>();
        message->data.assign(reinterpret_cast<const char *>(data + 1), size - 1);
        for (auto &[id, connection] : room->connections)
            if (connection->live) send(connection, message);
        return;
    }
    case linkTargeted:
    case linkLive: {
        if (size < 5) return;
        auto found = room->connections.find(linkU32(data + 1));
        if (found == room->connections.end()) return;
        if (data[0] == linkLive) {
            found->second->live = true;
            return;
        }
        auto message = std::make_shared<Outgoing>();
        message->data.assign(reinterpret_cast<const char *>(data + 5), size - 5);
        send(found->second, message);
        return;
    }
    case linkActor: {
        if (size < 4) return;
        room->actorKind = data[1];
        room->actorPlayer = data[2];
        room->playing = data[3] != 0;
        setActingSeat(*room);
        tellSeats(*room, roomState(*room));
        return;
    }
    default: return;
    }
}
