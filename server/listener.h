// SPDX-License-Identifier: GPL-3.0-or-later
// The listener and the HTTP sessions: accepting connections, reading one
// request at a time, and handing an upgrade on to the WebSocket seats.
#pragma once

#include "server/server.h"

// Accepts connections on the acceptor for as long as it is open.
void acceptNext(Listener &listener, tcp::acceptor &acceptor);
