// SPDX-License-Identifier: GPL-3.0-or-later
// What one client may cost the server, and what the server may take on:
// the rate of a connection's input, connections overall and from one
// address, rooms from one address and while the relay lags, and the
// open-file limit that all of them must fit in.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "server/server.h"

// A token bucket: true while the connection keeps to its rate.
bool withinRate(Connection &connection, const Settings &settings, SteadyClock::time_point now);
// The same for pointer moves and pings, whose bucket holds the backlog's
// seconds at the rate: a network that stalled delivers what it held back
// at once, which is no flood; more than the rate over that time is.
bool withinMoveRate(Connection &connection, const Settings &settings, SteadyClock::time_point now);

// One open TCP connection, counted overall and by its address in the
// registry for as long as the slot lives (released on whichever thread
// holds it last).
struct ConnectionSlot {
    ConnectionSlot(std::shared_ptr<Registry> owner, std::string from);
    ~ConnectionSlot();
    ConnectionSlot(const ConnectionSlot &) = delete;
    ConnectionSlot &operator=(const ConnectionSlot &) = delete;
    std::shared_ptr<Registry> registry;
    std::string address;
};
using ConnectionSlotPtr = std::shared_ptr<ConnectionSlot>;
// A slot, or null when the server or the address has as many as it may.
ConnectionSlotPtr takeConnectionSlot(Server &server, const std::string &address);
// The address is one of the proxies the server was told it is behind.
bool fromProxy(const Settings &settings, const std::string &address);
// The address the last entry of an X-Forwarded-For value names, in its
// usual spelling; empty when that entry is no address.
std::string forwardedAddress(std::string_view value);

// Why no new room may be made for the address now; empty when one may, and
// then *shard, when given, is the shard it goes to. Locks the registry.
std::string roomRefusal(const Server &server, const std::string &address, Server **shard = nullptr);
// The shard a new room goes to: of those whose loop keeps up and whose
// rooms answer moves in time, the one with the fewest rooms; null when
// every one lags. The registry is locked.
Server *roomShard(const Server &server);

// At start: the soft open-file limit goes up to the hard one, and the
// rooms and connections are fitted into it. Says what it did in the log.
void fitOpenFileLimit(Settings &settings);
