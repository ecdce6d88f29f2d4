// SPDX-License-Identifier: GPL-3.0-or-later
// What one client may cost the server. Relies on the settings' limits and
// the counts kept in the Server record.
#include "server/limits.h"

#include <sys/resource.h>

#include <algorithm>

bool withinRate(Connection &connection, const Settings &settings, SteadyClock::time_point now)
{
    double seconds = std::chrono::duration<double>(now - connection.lastRefill).count();
    if (seconds < 0) seconds = 0;
    connection.lastRefill = now;
    connection.tokens =
        std::min(settings.rateBurst, connection.tokens + seconds * settings.ratePerSecond);
    if (connection.tokens < 1) return false;
    connection.tokens -= 1;
    return true;
}

ConnectionSlot::ConnectionSlot(Server &owner, std::string from)
    : server(owner), address(std::move(from))
{
    server.openConnections += 1;
    server.openByAddress[address] += 1;
}

ConnectionSlot::~ConnectionSlot()
{
    server.openConnections -= 1;
    auto found = server.openByAddress.find(address);
    if (found != server.openByAddress.end() && --found->second == 0)
        server.openByAddress.erase(found);
}

ConnectionSlotPtr takeConnectionSlot(Server &server, const std::string &address)
{
    const Settings &settings = server.settings;
    if (settings.mostConnections != 0 && server.openConnections >= settings.mostConnections)
        return nullptr;
    auto found = server.openByAddress.find(address);
    if (found != server.openByAddress.end() && found->second >= settings.mostPerAddress &&
        !fromProxy(settings, address))
        return nullptr;
    return std::make_shared<ConnectionSlot>(server, address);
}

bool fromProxy(const Settings &settings, const std::string &address)
{
    for (const std::string &proxy : settings.proxies)
        if (proxy == address) return true;
    return false;
}

std::string roomRefusal(const Server &server, const std::string &address)
{
    const Settings &settings = server.settings;
    if (server.rooms.size() >= settings.mostRooms) return "full";
    if (server.lagMilliseconds > settings.mostLagMilliseconds) return "behind";
    size_t fromAddress = 0;
    for (const auto &[code, room] : server.rooms)
        if (room->maker == address) fromAddress += 1;
    if (fromAddress >= settings.mostRoomsPerAddress) return "address";
    return "";
}

void fitOpenFileLimit(Settings &settings)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    const rlim_t before = limit.rlim_cur;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) limit.rlim_cur = before;
    }
    // Descriptors kept for the server itself (the listener, the log, files
    // being read, the rooms being started).
    constexpr size_t reserve = 32;
    const size_t open = limit.rlim_cur == RLIM_INFINITY ? size_t(1) << 20 : limit.rlim_cur;
    const size_t usable = open > reserve ? open - reserve : 0;
    // A room holds its link, and at least its host's connection.
    const size_t rooms = std::max<size_t>(1, usable / 2);
    if (settings.mostRooms > rooms) {
        logLine("open files " + std::to_string(open) + " allow " + std::to_string(rooms) +
                " rooms, not " + std::to_string(settings.mostRooms));
        settings.mostRooms = rooms;
    }
    const size_t connections = usable > settings.mostRooms ? usable - settings.mostRooms : 1;
    if (settings.mostConnections == 0 || settings.mostConnections > connections)
        settings.mostConnections = connections;
    logLine("open files: " + std::to_string(open) +
            (open != before ? " (raised from " + std::to_string(before) + ")" : "") + ", rooms " +
            std::to_string(settings.mostRooms) + ", connections " +
            std::to_string(settings.mostConnections));
}
