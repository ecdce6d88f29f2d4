// SPDX-License-Identifier: GPL-3.0-or-later
// What one client may cost the server. Relies on the settings' limits and
// the counts kept in the registry.
#include "server/limits.h"
#include "server/load.h"

#include <sys/resource.h>

#include <algorithm>
#include <array>

// Bounds how fast a client may send and how many connections may be open, and fits rooms and
// connections into the process's descriptor limit. The token buckets have no timer: each call
// first adds what the elapsed time earned, then tries to spend one token. Connection counts live
// in the registry under its mutex; a slot is checked and counted within one lock, and its
// destructor gives the count back under the same key. The descriptor fitting rewrites the settings
// that the slot functions read, so it belongs before the first connection is accepted.
bool withinRate(Connection &connection, const Settings &settings, SteadyClock::time_point now)
{
    double seconds = std::chrono::duration<double>(now - connection.lastRefill).count();
    if (seconds < 0) seconds = 0;
    connection.lastRefill = now;
    connection.tokens =
        std::min(settings.rateBurst, connection.tokens + seconds * settings.ratePerSecond);
    // A refusal keeps the fraction already earned, so 0.4 of a token still counts towards the next
    // call.
    if (connection.tokens < 1) return false;
    connection.tokens -= 1;
    return true;
}

// Slots are counted and released under this text, so every spelling of one address has to lead to
// the same key.
std::string limitKey(const std::string &address)
{
    ErrorCode error;
    auto parsed = asio::ip::make_address(address, error);
    if (error || parsed.is_v4()) return address;
    auto v6 = parsed.to_v6();
    if (v6.is_v4_mapped()) return asio::ip::make_address_v4(asio::ip::v4_mapped, v6).to_string();
    auto bytes = v6.to_bytes();
    // Clearing the last 8 of the 16 bytes leaves the /64 prefix, which all hosts in that network
    // share.
    std::fill(bytes.begin() + 8, bytes.end(), 0);
    return asio::ip::make_address_v6(bytes).to_string() + "/64";
}

bool takeToken(RateBucket &bucket, double perSecond, double burst, SteadyClock::time_point now)
{
    // The first call fills the bucket and skips the refill, since there is no earlier time to
    // measure from.
    if (!bucket.started) {
        bucket.started = true;
        bucket.tokens = burst;
    } else {
        double seconds = std::chrono::duration<double>(now - bucket.last).count();
        // A time before the last one adds nothing, rather than taking tokens away.
        if (seconds < 0) seconds = 0;
        bucket.tokens = std::min(burst, bucket.tokens + seconds * perSecond);
    }
    bucket.last = now;
    if (bucket.tokens < 1) return false;
    bucket.tokens -= 1;
    return true;
}

bool withinMoveRate(Connection &connection, const Settings &settings, SteadyClock::time_point now)
{
    // A new connection starts with its bucket full.
    return takeToken(connection.moves, settings.ratePerSecond,
                     settings.ratePerSecond * settings.backlogSeconds, now);
}

ConnectionSlot::ConnectionSlot(std::shared_ptr<Registry> owner, std::string limited, bool all)
    : registry(std::move(owner)), key(std::move(limited)), overall(all)
{
}

ConnectionSlot::~ConnectionSlot()
{
    // The client slot's own destructor locks this same mutex, so it is let go before the lock is
    // taken.
    client.reset();
    std::lock_guard lock(registry->mutex);
    if (overall) registry->openConnections -= 1;
    auto found = registry->openByAddress.find(key);
    // An entry goes when its count reaches 0, which keeps the map to keys with open connections.
    if (found != registry->openByAddress.end() && --found->second == 0)
        registry->openByAddress.erase(found);
}

ConnectionSlotPtr takeConnectionSlot(Listener &listener, const std::string &address)
{
    const Settings &settings = listener.settings;
    Registry &registry = *listener.registry;
    const std::string key = limitKey(address);
    std::lock_guard lock(registry.mutex);
    // Both limits are checked before either count changes, so a refusal leaves nothing to undo. A
    // limit of 0 means none overall.
    if (settings.mostConnections != 0 && registry.openConnections >= settings.mostConnections)
        return nullptr;
    auto found = registry.openByAddress.find(key);
    // A proxy is spared the limit per address, as it carries many clients, but still counts
    // overall.
    if (found != registry.openByAddress.end() && found->second >= settings.mostPerAddress &&
        !fromProxy(settings, address))
        return nullptr;
    registry.openConnections += 1;
    registry.openByAddress[key] += 1;
    return std::make_shared<ConnectionSlot>(listener.registry, key, true);
}

ConnectionSlotPtr takeClientSlot(Listener &listener, const std::string &address)
{
    Registry &registry = *listener.registry;
    // Counted apart from the proxy's own address, which is not limited.
    const std::string key = "client " + limitKey(address);
    std::lock_guard lock(registry.mutex);
    auto found = registry.openByAddress.find(key);
    if (found != registry.openByAddress.end() && found->second >= listener.settings.mostPerAddress)
        return nullptr;
    registry.openByAddress[key] += 1;
    // Not counted overall, because the proxy's connection that carries this client already is.
    return std::make_shared<ConnectionSlot>(listener.registry, key, false);
}

bool fromProxy(const Settings &settings, const std::string &address)
{
    // Compared as text, so a proxy must be listed exactly as its address is printed.
    for (const std::string &proxy : settings.proxies)
        if (proxy == address) return true;
    return false;
}

std::string forwardedAddress(std::string_view value)
{
    size_t comma = value.rfind(',');
    std::string_view entry = comma == std::string_view::npos ? value : value.substr(comma + 1);
    size_t first = entry.find_first_not_of(" \t");
    if (first == std::string_view::npos) return "";
    // The length runs from the first to the last character that is not blank: for " ab " that is 2
    // + 1 - 1 = 2.
    entry = entry.substr(first, entry.find_last_not_of(" \t") + 1 - first);
    ErrorCode error;
    auto address = asio::ip::make_address(std::string(entry), error);
    return error ? "" : address.to_string();
}

void fitOpenFileLimit(Settings &settings)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    const rlim_t before = limit.rlim_cur;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        // When raising fails, the old soft limit still holds and the sums below use it.
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) limit.rlim_cur = before;
    }
    // Descriptors kept for the server itself (the listener, the log, files
    // being read, the rooms being started).
    constexpr size_t reserve = 32;
    const size_t open = limit.rlim_cur == RLIM_INFINITY ? size_t(1) << 20 : limit.rlim_cur;
    // With 1024 descriptors, 992 are usable and at most 496 rooms fit; 100 configured rooms would
    // leave 892 for connections.
    const size_t usable = open > reserve ? open - reserve : 0;
    // A room holds its link, and at least its host's connection.
    const size_t rooms = std::max<size_t>(1, usable / 2);
    if (settings.mostRooms > rooms) {
        logLine("open files " + std::to_string(open) + " allow " + std::to_string(rooms) +
                " rooms, not " + std::to_string(settings.mostRooms));
        settings.mostRooms = rooms;
    }
    const size_t connections = usable > settings.mostRooms ? usable - settings.mostRooms : 1;
    // An unlimited setting (0) gets a real bound here too.
    if (settings.mostConnections == 0 || settings.mostConnections > connections)
        settings.mostConnections = connections;
    logLine("open files: " + std::to_string(open) +
            (open != before ? " (raised from " + std::to_string(before) + ")" : "") + ", rooms " +
            std::to_string(settings.mostRooms) + ", connections " +
            std::to_string(settings.mostConnections));
}
