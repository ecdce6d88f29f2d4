// SPDX-License-Identifier: GPL-3.0-or-later
// korvelin-server: serves the room page and a WebSocket endpoint, starts one
// korvelin-room process for each room (in the play folder, where the rooms
// share the data files and the halls of fame), relays the picture out to the
// seats and the input of the seat that may act in, and ends rooms.
//
// Boost.Beast's HTTP and WebSocket over Boost.Asio, every operation
// asynchronous. The main thread is the listener's: it accepts, answers HTTP
// and starts rooms. The rooms are shared out among shards, each a thread
// with its own io_context that runs its rooms and their seats wholly (see
// server.h). A room is a process of its own, so a fault in one ends that
// room and nothing else.
//
// The files: server.h the records; registry the rooms server-wide;
// settings the command line; listener the accepting and the HTTP sessions;
// pages the static pages and the making of rooms; websocket the browsers'
// WebSockets; relay and relay_* between a room and its seats; rooms and
// room_* the rooms' processes; limits what one client may cost; protocol
// what a browser may say; secrets the codes and tokens.
#include <signal.h>
#include <sys/prctl.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/limits.h"
#include "server/listener.h"
#include "server/load.h"
#include "server/relay.h"
#include "server/rooms.h"
#include "server/secrets.h"
#include "server/server.h"
#include "server/service.h"
#include "server/settings.h"
#include "server/websocket.h"

namespace
{

constexpr auto tickInterval = std::chrono::milliseconds(100);
// The queues are drained this long at most when the server stops.
constexpr auto drainTime = std::chrono::seconds(2);

// The relay's tick; how late it comes is the loop's lag, which decays so
// that one slow moment does not refuse rooms for long.
void tick(Shard &shard)
{
    const auto now = SteadyClock::now();
    if (shard.tickDue != SteadyClock::time_point{}) {
        const double late = std::chrono::duration<double, std::milli>(now - shard.tickDue).count();
        shard.lagMilliseconds = std::max(late, shard.lagMilliseconds * 0.8);
    }
    relayTick(shard);
    sampleShardLoad(shard);
    shard.tickDue = now + tickInterval;
    shard.tickTimer.expires_at(shard.tickDue);
    shard.tickTimer.async_wait([&shard](ErrorCode error) {
        if (!error) tick(shard);
    });
}

// Stops the loop once every WebSocket is done, or the drain time is over.
void drainThenStop(Shard &shard, SteadyClock::time_point until)
{
    if (shard.connections.empty() || SteadyClock::now() >= until) {
        if (!shard.connections.empty())
            logLine(std::to_string(shard.connections.size()) + " connections not drained");
        shard.io.stop();
        return;
    }
    relayTick(shard);
    shard.tickTimer.expires_after(std::chrono::milliseconds(20));
    shard.tickTimer.async_wait([&shard, until](ErrorCode) { drainThenStop(shard, until); });
}

// The listener stops once every shard has.
void stopWhenShardsHave(Listener &listener, const std::shared_ptr<asio::steady_timer> &timer)
{
    for (const Shard *shard : listener.registry->shards)
        if (!shard->io.stopped()) {
            timer->expires_after(std::chrono::milliseconds(20));
            timer->async_wait(
                [&listener, timer](ErrorCode) { stopWhenShardsHave(listener, timer); });
            return;
        }
    listener.io.stop();
}

// Shards: as many as the processors, at most 8. A shard's work is almost
// all the kernel's (waking room processes, loopback TCP), so more threads
// than cores only take turns; eight carry the rooms one address may be
// expected to hold, and leave processors to the rooms' own processes.
int shardCount(const Settings &settings)
{
    if (settings.threads > 0) return settings.threads;
    const int processors = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(processors, 1, 8);
}

} // namespace

int main(int argc, char **argv)
{
    // --version and --help answer on standard output and end.
    if (argc == 2 && std::string(argv[1]) == "--version") {
        std::printf("korvelin-server %s\n", KORVELIN_VERSION);
        return 0;
    }
    if (argc == 2 && std::string(argv[1]) == "--help") {
        usage(stdout);
        return 0;
    }
    // The settings and the files are fixed before the listener and the
    // shards, which read them, are made; the registry is theirs together.
    Settings settings;
    ServerFiles files;
    auto registry = std::make_shared<Registry>();
    if (!readSettings(settings, argc, argv)) {
        usage();
        return 2;
    }
    if (settings.checkOnly) return checkSettings(settings) ? 0 : 1;
    std::string unsafe;
    if (!seedPlayFolder(settings)) {
        logLine("no play folder " + settings.playFolder);
        return 1;
    }
    if (!playFolderSafe(settings.playFolder, unsafe)) {
        logLine("the play folder is not safe: " + unsafe);
        return 1;
    }
    // Nothing the server or a room starts gains privileges.
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    files.codeKey = roomCodeKey(settings.playFolder);
    if (files.codeKey.empty()) {
        logLine("no key for room codes in " + settings.playFolder);
        return 1;
    }
    if (settings.mostRooms == 0) settings.mostRooms = roomsTheMachineCarries();
    fitOpenFileLimit(settings);
    signal(SIGPIPE, SIG_IGN);
    ErrorCode error;
    tcp::endpoint endpoint(asio::ip::make_address(settings.address, error), settings.port);
    if (error) {
        logLine("not an address: " + settings.address);
        return 2;
    }
    auto listener = std::make_unique<Listener>(settings, files, registry);
    tcp::acceptor acceptor(listener->io);
    acceptor.open(endpoint.protocol(), error);
    if (!error) acceptor.set_option(asio::socket_base::reuse_address(true), error);
    if (!error) acceptor.bind(endpoint, error);
    if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error) {
        logLine("cannot listen on " + settings.address + ":" + std::to_string(settings.port) +
                ": " + error.message());
        return 1;
    }
    unsigned short port = acceptor.local_endpoint().port();
    // The port names the server's rooms in the play folder. Rooms left by a
    // server before this one on the port are taken over once the rooms'
    // folder is locked: a server on another address of the port may have
    // bound it too, but no other server can hold the folder now.
    settings.port = port;
    if (!roomsFolderFits(settings) || !openRoomsFolder(settings, files)) {
        logLine("no rooms' folder in " + settings.playFolder);
        return 1;
    }
    // A second server on another address of the same port would take the
    // rooms over from under the first one.
    if (!lockRoomsFolder(settings, files)) return 1;
    std::vector<std::unique_ptr<Shard>> shards;
    for (int i = 0; i < shardCount(settings); ++i) {
        shards.push_back(std::make_unique<Shard>(settings, files, registry));
        registry->shards.push_back(shards.back().get());
    }
    adoptRooms(*listener);
    std::string shown =
        endpoint.address().is_v6() ? "[" + settings.address + "]" : settings.address;
    std::printf("korvelin-server: open http://%s:%u/\n", shown.c_str(), port);
    std::fflush(stdout);
    acceptNext(*listener, acceptor);
    std::vector<std::thread> threads;
    for (auto &shard : shards) {
        sweepRooms(*shard);
        tick(*shard);
        // Kept running while it has nothing to do, until it is stopped.
        threads.emplace_back([&io = shard->io] {
            auto work = asio::make_work_guard(io);
            io.run();
        });
    }
    logLine(std::to_string(shards.size()) + " shards");
    notifyService("READY=1");

    // Stopped: the rooms go on, for the next server; their seats are told
    // the server is restarting, and the close frames get a bounded time.
    asio::signal_set stop(listener->io, SIGTERM, SIGINT);
    stop.async_wait([&](ErrorCode, int) {
        listener->stopping = true;
        notifyService("STOPPING=1");
        ErrorCode ignored;
        acceptor.close(ignored);
        const auto until = SteadyClock::now() + drainTime;
        for (auto &shard : shards)
            asio::post(shard->io, [&shard = *shard, until] {
                shard.stopping = true;
                stopRooms(shard);
                closeWebSockets(shard);
                shard.tickTimer.cancel();
                drainThenStop(shard, until);
            });
        stopWhenShardsHave(*listener, std::make_shared<asio::steady_timer>(listener->io));
    });
    listener->io.run();
    for (std::thread &thread : threads)
        thread.join();
    // The rooms go with their shards, before the registry.
    registry->rooms.clear();
    return 0;
}
