// SPDX-License-Identifier: GPL-3.0-or-later
// The browsers' WebSockets: a browser's socket after its upgrade, reading one
// checked message at a time for the relay and writing what the relay
// queues for it.
#pragma once

#include <string>

#include "server/limits.h"
#include "server/server.h"

using Request = http::request<http::string_body>;

// An accepted socket let go by the listener's io_context, for a shard's.
struct HandedSocket {
    tcp protocol = tcp::v4();
    int descriptor = -1;
};

// On the shard's thread: the socket becomes the shard's and the upgrade is
// accepted; the connection then waits for its hello.
void startWebSocket(Shard &shard, HandedSocket socket, const Request &request,
                    const std::string &code, ConnectionSlotPtr slot, const std::string &peer);
// The server stops: every WebSocket not in a room is closed.
void closeWebSockets(Shard &shard);
