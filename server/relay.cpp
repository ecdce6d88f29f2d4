// SPDX-License-Identifier: GPL-3.0-or-later
// The relay between a room and its seats: each seat's queue of messages
// (bounded per seat and for the server), the room's state text, who may
// act (the host stands in for a player who is away), the hello that gives a
// seat or a watcher's place, input on to the room's process and the room's
// picture out to the seats.
//
// The seats' queues are relay_queue.cpp's, the whole picture
// relay_whole.cpp's, the tick relay_tick.cpp's.
//
// A send may close a connection, and a close takes it out of its room and
// tells the others; so every loop over a room's connections walks a copy.
//
// All of it runs on the thread of the room's shard; of the registry, only
// the server-wide queued bytes (an atomic) and the rooms that ended lately
// (through registry.h) are used.
#include "server/relay.h"

#include <boost/container/small_vector.hpp>

#include <algorithm>
#include <sstream>
#include <vector>

#include "server/limits.h"
#include "server/moves.h"
#include "server/registry.h"
#include "server/relay_whole.h"
#include "server/secrets.h"

namespace
{

// The room's state is told at most this often for a drop count alone.
constexpr auto stateInterval = std::chrono::milliseconds(250);
// A room keeps the hellos of at most this many address keys; beyond, those
// that are full again are forgotten.
constexpr size_t mostHelloAddresses = 1024;

// A room's seats and a few watchers fit without an allocation: this copy
// is made for every picture message.
using ConnectionList = boost::container::small_vector<ConnectionPtr, 8>;

ConnectionList connectionsOf(const Room &room)
{
    ConnectionList out;
    for (const auto &[id, connection] : room.connections)
        out.push_back(connection);
    return out;
}

// Tells the state now, or marks it to be told at the next tick.
void tellStateSoon(Room &room)
{
    if (room.shard.now() - room.lastStateSent >= stateInterval)
        tellSeats(room, roomState(room));
    else
        room.stateDirty = true;
}

std::string pointMessage(char kind, int buttons, int x, int y)
{
    std::string out(1, kind);
    if (buttons >= 0) out += static_cast<char>(buttons);
    linkPutU16(out, static_cast<unsigned>(x));
    linkPutU16(out, static_cast<unsigned>(y));
    return out;
}

// The seat whose player is to move (0: none), whether the host stands in
// for it, and so the seat that may act.
void whoActs(const Room &room, int &turn, bool &standIn, int &acting)
{
    turn = 0;
    standIn = false;
    acting = 1;
    if (room.actorKind != actorHuman || room.actorPlayer < 1 || room.actorPlayer > mostSeats)
        return;
    int seat = room.playerSeats[room.actorPlayer - 1];
    if (seat < 1 || seat > mostSeats) return;
    turn = seat;
    const Seat &s = room.seats[seat];
    if (!s.taken) return;
    // A player who has gone away is waited for a short while, then the host
    // may act for the seat until the player is back.
    if (!s.connection && seat != 1 &&
        room.shard.now() - s.leftAt >= std::chrono::seconds(room.shard.settings.standInSeconds)) {
        standIn = true;
        return;
    }
    acting = seat;
}

bool isPointer(const OutgoingPtr &message)
{
    return message->binary && !message->close && message->data.size() == 6 &&
           message->data[0] == static_cast<char>(picturePointer);
}

void sendPointer(const RoomPtr &room, const std::string &data)
{
    if (room->moveSentAt != SteadyClock::time_point{}) {
        timeAnswer(room->shard, room->shard.now() - room->moveSentAt);
        room->moveSentAt = {};
    }
    auto message = std::make_shared<Outgoing>();
    message->data = data;
    const auto *bytes = reinterpret_cast<const uint8_t *>(data.data());
    const bool atTheMove = static_cast<int>(linkU16(bytes + 1)) == room->moveX &&
                           static_cast<int>(linkU16(bytes + 3)) == room->moveY;
    for (const ConnectionPtr &connection : connectionsOf(*room)) {
        if (!connection->live || connection->closing || connection->gone) continue;
        // The mover's own hand needs no echo of where it put the pointer.
        const bool mover = connection->seat != 0 && connection->seat == room->actingSeat;
        if (mover && atTheMove && connection->lastPointer.size() == 6 &&
            connection->lastPointer[5] == data[5])
            continue;
        connection->lastPointer = data;
        // At most one pointer message waits for a seat: a newer one takes
        // the place of one not yet being written.
        auto &queue = connection->queue;
        if (!queue.empty() && (queue.size() > 1 || !connection->writing) &&
            isPointer(queue.back())) {
            queue.back() = message;
            continue;
        }
        send(connection, message);
    }
}

// A flood of hellos costs the room no more than their refusals.
bool helloAllowed(Room &room, const Connection &connection, bool newPlace)
{
    const auto now = room.shard.now();
    auto &byAddress = room.hellosByAddress;
    if (byAddress.size() >= mostHelloAddresses) {
        for (auto at = byAddress.begin(); at != byAddress.end();) {
            const double seconds = std::chrono::duration<double>(now - at->second.last).count();
            const bool full =
                at->second.tokens + seconds * addressHellosPerSecond >= addressHelloBurst;
            at = full ? byAddress.erase(at) : std::next(at);
        }
        if (byAddress.size() >= mostHelloAddresses) byAddress.clear();
    }
    if (!takeToken(byAddress[limitKey(connection.peer)], addressHellosPerSecond, addressHelloBurst,
                   now))
        return false;
    const double perSecond = room.shard.settings.roomHellosPerSecond;
    return !newPlace || takeToken(room.hellos, perSecond, perSecond * roomHelloBurstSeconds, now);
}

void welcome(const ConnectionPtr &connection, const RoomPtr &room, const std::string &token)
{
    Shard &shard = room->shard;
    if (!helloAllowed(*room, *connection, token.empty())) {
        logRefusal(shard, "too many hellos (4429)", room->serial, connection->peer);
        return closeConnection(connection, closeTooFast, "too fast");
    }
    int seat = 0;
    bool newSeat = false;
    if (token.empty()) {
        // During a game, and when every seat is taken, a newcomer watches.
        if (!room->playing)
            for (int s = 1; s <= mostSeats && seat == 0; ++s)
                if (!room->seats[s].taken) seat = s;
        if (seat == 0) {
            if (room->watchers >= shard.settings.mostWatchers) {
                logRefusal(shard, "room full (4409)", room->serial, connection->peer);
                return closeConnection(connection, closeFull, "room full");
            }
        } else {
            room->seats[seat].taken = true;
            room->seats[seat].token = newSecret();
            newSeat = true;
        }
    } else {
        for (int s = 1; s <= mostSeats && seat == 0; ++s)
            if (room->seats[s].taken && sameSecret(room->seats[s].token, token)) seat = s;
        if (seat == 0) {
            logRefusal(shard, "unknown seat token (4403)", room->serial, connection->peer);
            return closeConnection(connection, closeRefused, "refused");
        }
    }
    connection->greeted = true;
    connection->seat = seat;
    connection->room = room;
    room->connections[connection->id] = connection;
    const bool firstJoin = !room->joined;
    room->joined = true;
    if ((newSeat || firstJoin) && room->seatsChanged) room->seatsChanged();
    if (seat == 0) {
        room->watchers += 1;
    } else {
        // The same seat from a new page: the old one is let go.
        ConnectionPtr old = room->seats[seat].connection;
        room->seats[seat].connection = connection;
        if (old && old != connection) closeConnection(old, closeTakenOver, "seat taken over");
    }
    setActingSeat(*room);
    sendText(connection, "{\"t\":\"welcome\",\"seat\":" + std::to_string(seat) + ",\"token\":\"" +
                             (seat == 0 ? std::string() : room->seats[seat].token) +
                             "\",\"room\":" + std::to_string(room->serial) + "}");
    tellSeats(*room, roomState(*room));
    wantWhole(*room, connection->id);
}

void handleInput(const ConnectionPtr &connection, const BrowserMessage &message)
{
    RoomPtr room = connection->room;
    if (!room || room->ended) return;
    // A watcher's input goes nowhere.
    if (connection->seat == 0) return;
    if (message.kind == BrowserKind::seats) {
        // The host places the players before a game, never during one.
        if (connection->seat != 1 || room->playing) {
            room->dropped += 1;
            tellStateSoon(*room);
        } else {
            // The host's page may send the same placing again: the seats
            // file is rewritten only for a change.
            const bool changed = !std::equal(message.playerSeats, message.playerSeats + mostSeats,
                                             room->playerSeats);
            std::copy(message.playerSeats, message.playerSeats + mostSeats, room->playerSeats);
            setActingSeat(*room);
            if (changed && room->seatsChanged) room->seatsChanged();
            tellSeats(*room, roomState(*room));
        }
        return;
    }
    if (connection->seat != room->actingSeat) {
        room->dropped += 1;
        // Pointer motion is counted but not told at once: it comes often.
        if (message.kind != BrowserKind::move) tellStateSoon(*room);
        return;
    }
    switch (message.kind) {
    case BrowserKind::key: {
        std::string out{linkKey, static_cast<char>(message.code),
                        static_cast<char>(message.scanCode)};
        return sendToRoom(*room, out);
    }
    case BrowserKind::move: {
        // A move the room never answered (its pointer hidden) is not timed.
        const auto now = room->shard.now();
        if (room->moveSentAt == SteadyClock::time_point{} ||
            now - room->moveSentAt > std::chrono::seconds(1))
            room->moveSentAt = now;
        room->moveX = message.x;
        room->moveY = message.y;
        return moveArrived(room, message.x, message.y);
    }
    case BrowserKind::press:
        room->heldButtons |= message.buttons;
        room->heldX = message.x;
        room->heldY = message.y;
        room->moveX = message.x;
        room->moveY = message.y;
        return sendToRoom(*room, pointMessage(linkPress, message.buttons, message.x, message.y));
    case BrowserKind::release:
        room->heldButtons &= ~message.buttons;
        room->moveX = message.x;
        room->moveY = message.y;
        return sendToRoom(*room, pointMessage(linkRelease, message.buttons, message.x, message.y));
    default: return;
    }
}

} // namespace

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
    out << "],\"act\":" << room.actingSeat << ",\"turn\":" << room.turnSeat
        << ",\"standIn\":" << (room.standIn ? "true" : "false")
        << ",\"playing\":" << (room.playing ? "true" : "false") << ",\"dropped\":" << room.dropped
        << ",\"watchers\":" << room.watchers;
    if (room.entered > 0) out << ",\"entered\":" << room.entered;
    out << "}";
    return out.str();
}

void tellSeats(Room &room, const std::string &text)
{
    room.stateDirty = false;
    room.lastStateSent = room.shard.now();
    auto message = std::make_shared<Outgoing>();
    message->data = text;
    message->binary = false;
    for (const ConnectionPtr &connection : connectionsOf(room))
        send(connection, message);
}

void sendToRoom(Room &room, const std::string &message)
{
    if (room.ended || !room.toProcess) return;
    handHeldMove(room);
    room.toProcess(message);
}

// So that a click begun by one seat can never be held on through another's
// turn.
void setActingSeat(Room &room)
{
    int turn = 0, seat = 1;
    bool standIn = false;
    whoActs(room, turn, standIn, seat);
    room.turnSeat = turn;
    room.standIn = standIn;
    if (seat == room.actingSeat) return;
    if (room.heldButtons != 0) {
        sendToRoom(room, pointMessage(linkRelease, room.heldButtons, room.heldX, room.heldY));
        room.heldButtons = 0;
    }
    room.actingSeat = seat;
}

void tellEnd(Room &room, const std::string &why, int status)
{
    std::string text =
        "{\"t\":\"end\",\"why\":\"" + why + "\",\"status\":" + std::to_string(status) + "}";
    const uint16_t code = why == "stopped" ? closeServerStopped : closeRoomEnded;
    for (const ConnectionPtr &connection : connectionsOf(room)) {
        sendText(connection, text);
        closeConnection(connection, code, "room ended");
    }
}

void handleRoomMessage(const RoomPtr &room, const uint8_t *data, size_t size)
{
    if (size == 0) return;
    switch (data[0]) {
    case linkBroadcast: {
        if (size > 1 && data[1] != pictureTone) roomFramed(*room);
        if (size == 7 && data[1] == picturePointer)
            return sendPointer(room, std::string(reinterpret_cast<const char *>(data + 1), 6));
        auto message = std::make_shared<Outgoing>();
        message->data.assign(reinterpret_cast<const char *>(data + 1), size - 1);
        for (const ConnectionPtr &connection : connectionsOf(*room))
            if (connection->live) send(connection, message);
        return;
    }
    case linkTargeted:
    case linkLive: {
        if (size < 5) return;
        const uint32_t id = linkU32(data + 1);
        if (id != 0 && id == room->wholeFor) return wholeMessage(room, data, size);
        auto found = room->connections.find(id);
        if (found == room->connections.end()) return;
        ConnectionPtr connection = found->second;
        if (data[0] == linkLive) {
            connection->live = true;
            return;
        }
        auto message = std::make_shared<Outgoing>();
        message->data.assign(reinterpret_cast<const char *>(data + 5), size - 5);
        if (size == 11 && data[5] == picturePointer) connection->lastPointer = message->data;
        send(connection, message);
        return;
    }
    case linkActor: {
        if (size < 4) return;
        room->actorKind = data[1];
        room->actorPlayer = data[2];
        room->playing = data[3] != 0;
        if (!room->playing) room->entered = 0;
        setActingSeat(*room);
        tellSeats(*room, roomState(*room));
        return;
    }
    case linkEntered: {
        if (size < 2 || data[1] < 1 || data[1] > mostSeats) return;
        room->entered = data[1];
        tellSeats(*room, roomState(*room));
        return;
    }
    default: return;
    }
}

void takeBrowserMessage(const ConnectionPtr &connection, const std::string &code,
                        const BrowserMessage &message)
{
    if (connection->closing || connection->gone) return;
    Shard &shard = connection->shard;
    const int serial = connection->room ? connection->room->serial : 0;
    // Motion and pings are superseded by the next ones: a stalled network
    // may hand over many at once without the seat being ended for it.
    const bool light = message.kind == BrowserKind::move || message.kind == BrowserKind::ping;
    if (!(light ? withinMoveRate(*connection, shard.settings, shard.now())
                : withinRate(*connection, shard.settings, shard.now()))) {
        logRefusal(shard, "too many messages (4429)", serial, connection->peer);
        return closeConnection(connection, closeTooFast, "too fast");
    }
    if (message.kind == BrowserKind::hello) {
        if (connection->greeted) return closeConnection(connection, closeMalformed, "malformed");
        // A page that comes in while the server stops comes back to the
        // server after it, as the seats in the rooms do.
        if (shard.stopping)
            return closeConnection(connection, closeServerRestarting, "server restarting");
        // The listener gave the connection to the room's shard.
        auto found = shard.rooms.find(code);
        std::string endedWhy;
        if (found == shard.rooms.end() || found->second->ended)
            endedWhy = endedRoomWhy(*shard.registry, code);
        if (!endedWhy.empty()) {
            // A seat back after its room ended (while no server held it, say).
            sendText(connection, "{\"t\":\"end\",\"why\":\"" + endedWhy + "\",\"status\":0}");
            return closeConnection(connection, closeRoomEnded, "room ended");
        }
        if (found == shard.rooms.end() || found->second->ended)
            return closeConnection(connection, closeNoRoom, "no such room");
        return welcome(connection, found->second, message.token);
    }
    if (!connection->greeted) return closeConnection(connection, closeMalformed, "malformed");
    if (message.kind == BrowserKind::ping) {
        auto pong = std::make_shared<Outgoing>();
        pong->data.assign(1, static_cast<char>(pongMessage));
        return send(connection, pong);
    }
    handleInput(connection, message);
}
