// The relay between a room and its seats: queueing messages to a browser
// and the close handshake, the room's state text, input on to the room's
// process, and the room's messages (picture, actor) out to the seats.
// Relies on the records of server.h; the seats' sockets are Beast's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "server/server.h"

void send(const ConnectionPtr &connection, const OutgoingPtr &message);
void sendText(const ConnectionPtr &connection, const std::string &text);
// Sends the close handshake after what is queued; the connection takes
// nothing more and is out of its room at once.
void closeConnection(const ConnectionPtr &connection, uint16_t code, const std::string &reason);
// The connection leaves its room; the others are told.
void detachFromRoom(const ConnectionPtr &connection);

std::string roomState(const Room &room);
void tellSeats(Room &room, const std::string &text);
void sendToRoom(Room &room, const std::string &message);
std::string pointMessage(char kind, int buttons, int x, int y);
// The seat that may act changes: buttons it held go up.
void setActingSeat(Room &room);

// One message from the room's process.
void handleRoomMessage(const RoomPtr &room, const uint8_t *data, size_t size);
