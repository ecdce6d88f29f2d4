// The WebSocket seats: a browser's connection after its upgrade, its hello
// and the seat it is given, and its input checked and passed on.
#pragma once

#include <string>

#include "server/server.h"

using Request = http::request<http::string_body>;

// The upgrade is accepted; the connection then waits for its hello.
void startWebSocket(Server &server, tcp::socket &&socket, const Request &request,
                    const std::string &code);
