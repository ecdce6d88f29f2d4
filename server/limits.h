// SPDX-License-Identifier: GPL-3.0-or-later
// What one client may cost the server, and what the server may take on:
// the rate of a connection's input, connections overall and from one
// address, and the open-file limit that rooms and connections must fit
// in. Whether a new room may be made is registry.h's.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "server/server.h"

// A token bucket: true while the connection keeps to its rate.
bool withinRate(Connection &connection, const Settings &settings, SteadyClock::time_point now);
// One token of the bucket, when it has one.
bool takeToken(RateBucket &bucket, double perSecond, double burst, SteadyClock::time_point now);
// The same for pointer moves and pings, whose bucket holds the backlog's
// seconds at the rate: a network that stalled delivers what it held back
// at once, which is no flood; more than the rate over that time is.
bool withinMoveRate(Connection &connection, const Settings &settings, SteadyClock::time_point now);

// Hellos a room takes from one address key, with or without a seat's token
// (a page that comes back, a watcher coming in): the burst lets every seat
// and watcher of a room come back at once after a restart. (For a new
// place, from anybody: the settings' roomHellosPerSecond, with bursts of
// three times as many.)
constexpr double addressHellosPerSecond = 2, addressHelloBurst = 24;
constexpr double roomHelloBurstSeconds = 3;

// What an address is limited as: an IPv4 address (an IPv4-mapped IPv6 one
// too) alone, an IPv6 address by its /64, as one host is given a /64 and
// may use any address in it. Text that is no address is its own key.
std::string limitKey(const std::string &address);

// One open TCP connection, counted overall and by its address's key in the
// registry for as long as the slot lives (released on whichever thread
// holds it last). Behind a proxy, the client that a connection of the
// proxy carries is counted by its key too, and not overall.
struct ConnectionSlot {
    ConnectionSlot(std::shared_ptr<Registry> owner, std::string key, bool overall);
    ~ConnectionSlot();
    ConnectionSlot(const ConnectionSlot &) = delete;
    ConnectionSlot &operator=(const ConnectionSlot &) = delete;
    std::shared_ptr<Registry> registry;
    std::string key;
    bool overall = true;
    // The client a proxy's connection carries, once it is a WebSocket.
    std::shared_ptr<ConnectionSlot> client;
};
using ConnectionSlotPtr = std::shared_ptr<ConnectionSlot>;
// A slot, or null when the server or the address has as many as it may.
ConnectionSlotPtr takeConnectionSlot(Listener &listener, const std::string &address);
// A slot for a client behind a proxy, or null when that client has as many
// connections as one address may.
ConnectionSlotPtr takeClientSlot(Listener &listener, const std::string &address);
// The address is one of the proxies the server was told it is behind.
bool fromProxy(const Settings &settings, const std::string &address);
// The address the last entry of an X-Forwarded-For value names, in its
// usual spelling; empty when that entry is no address.
std::string forwardedAddress(std::string_view value);

// At start: the soft open-file limit goes up to the hard one, and the
// rooms and connections are fitted into it. Says what it did in the log.
void fitOpenFileLimit(Settings &settings);
