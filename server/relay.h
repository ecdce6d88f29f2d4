// SPDX-License-Identifier: GPL-3.0-or-later
// The relay between a room and its seats: queueing messages to a browser
// and the close handshake, the room's state text, who may act, a browser's
// hello and input on to the room's process, and the room's messages
// (picture, actor) out to the seats. It touches no socket: the seats'
// sockets (websocket.cpp) write what it queues through Connection::wake, and
// the room's process gets its input through Room::toProcess, so the fuzz
// target drives it alone. Relies on the records of server.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "server/server.h"

// The close codes a browser gets, in one place.
constexpr uint16_t closeRoomEnded = 1000;     // after an end message
constexpr uint16_t closeServerStopped = 1000; // after an end message "stopped"
constexpr uint16_t closeGoingAway = 1001;     // not in a room when the server stops
// In a room when the server stops: the room goes on, and the page comes
// back to its seat when a server is there again.
constexpr uint16_t closeServerRestarting = 1012;
constexpr uint16_t closeProtocolError = 1002;
constexpr uint16_t closeTakenOver = 4001;
constexpr uint16_t closeMalformed = 4400;
constexpr uint16_t closeRefused = 4403;
constexpr uint16_t closeNoRoom = 4404;
constexpr uint16_t closeTooSlow = 4408;
constexpr uint16_t closeFull = 4409;
constexpr uint16_t closeTooFast = 4429;

void send(const ConnectionPtr &connection, const OutgoingPtr &message);
void sendText(const ConnectionPtr &connection, const std::string &text);
// What is queued and not yet being written: sent before the close, or
// dropped (a seat that fell behind is not made to wait for its backlog).
enum class Backlog { keep, drop };
// Sends the close handshake; the connection takes nothing more and is out
// of its room at once.
void closeConnection(const ConnectionPtr &connection, uint16_t code, const std::string &reason,
                     Backlog backlog = Backlog::keep);
// From the socket: the front of the queue has been written.
void messageWritten(const ConnectionPtr &connection);
// From the socket: it is closed or failed; the connection is forgotten.
void connectionLost(const ConnectionPtr &connection);

std::string roomState(const Room &room);
void tellSeats(Room &room, const std::string &text);
void sendToRoom(Room &room, const std::string &message);
// Who may act is worked out again; buttons the old seat held go up.
void setActingSeat(Room &room);

// The room has ended: every connection gets the end message and is closed
// (1000; closeServerStopped when the server stops).
void tellEnd(Room &room, const std::string &why, int status);

// One message from the room's process.
void handleRoomMessage(const RoomPtr &room, const uint8_t *data, size_t size);
// One checked message from a browser of the room with the code.
void takeBrowserMessage(const ConnectionPtr &connection, const std::string &code,
                        const BrowserMessage &message);
// A few times a second: drop counts told late, stand-ins that begin,
// writes that stalled, hellos that never came.
void relayTick(Shard &shard);

// A room answered a move with its pointer after took: counted in the
// shard's second, whose 99th percentile decides whether it takes rooms.
void timeAnswer(Shard &shard, SteadyClock::duration took);
// The second of answers is over: its 99th percentile is the shard's figure.
void closeAnswerSecond(Shard &shard);
