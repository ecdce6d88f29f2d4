// korvelin-server: serves the room page and a WebSocket endpoint, starts one
// korvelin-room process for each room (in the play folder, where the rooms
// share the data files and the halls of fame), relays the picture out to the
// seats and the input of the seat that may act in, and ends rooms.
//
// Everything runs on one thread: Boost.Beast's HTTP and WebSocket over
// Boost.Asio, every operation asynchronous. A room is a process of its own,
// so a fault in one ends that room and nothing else.
//
// The files: server.h the shared records; settings the command line;
// listener the accepting and the HTTP sessions; pages the static pages and
// the making of rooms; seats the WebSocket seats; relay between a room and
// its seats; rooms the rooms' processes; limits what one client may cost;
// protocol what a browser may say; secrets the codes and tokens.
#include <signal.h>

#include <cstdio>
#include <memory>

#include "server/listener.h"
#include "server/rooms.h"
#include "server/server.h"
#include "server/settings.h"

int main(int argc, char **argv)
{
    auto server = std::make_unique<Server>();
    Settings &settings = server->settings;
    if (!readSettings(settings, argc, argv)) {
        usage();
        return 2;
    }
    if (!seedPlayFolder(settings)) {
        logLine("no play folder " + settings.playFolder);
        return 1;
    }
    signal(SIGPIPE, SIG_IGN);
    ErrorCode error;
    tcp::endpoint endpoint(asio::ip::make_address(settings.address, error), settings.port);
    if (error) {
        logLine("not an address: " + settings.address);
        return 2;
    }
    tcp::acceptor acceptor(server->io);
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
    std::string shown =
        endpoint.address().is_v6() ? "[" + settings.address + "]" : settings.address;
    std::printf("korvelin-server: open http://%s:%u/\n", shown.c_str(), port);
    std::fflush(stdout);
    acceptNext(*server, acceptor);
    sweepRooms(*server);

    // Stopped: every room is told to end (a room ends between two of its
    // reads, never in the middle of writing a file), and is waited for.
    asio::signal_set stop(server->io, SIGTERM, SIGINT);
    stop.async_wait([&](ErrorCode, int) {
        acceptor.close();
        stopRooms(*server);
        server->io.stop();
    });
    server->io.run();
    return 0;
}
