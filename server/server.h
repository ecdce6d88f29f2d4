// The server's shared records: its settings, the rooms it runs, the seats'
// connections and the one io_context they all run on. Every other file of
// the server is given a Server and works on these records; nothing else is
// shared between them. Everything runs on the io_context's one thread.
#pragma once

#include <sys/types.h>

// Boost.Asio uses std::exchange without including it.
#include <utility>

#include <boost/asio.hpp>
#include <boost/asio/generic/seq_packet_protocol.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/room/link.h"
#include "server/protocol.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using SteadyClock = std::chrono::steady_clock;
using ErrorCode = beast::error_code;

struct Settings {
    std::string address = "127.0.0.1";
    unsigned short port = 8080;
    std::string playFolder;               // the rooms' current directory
    std::vector<std::string> siteFolders; // the pages, looked for in this order
    std::string dataFolder;               // the installed data files, given to a new play folder
    std::string roomProgram;              // korvelin-room
    std::string recordFolder;             // the rooms' game records, when given
    std::vector<std::string> origins;     // pages allowed besides the server's own
    size_t mostRooms = 64;
    int idleSeconds = 300;
    // Input messages a second a connection may send, and the burst.
    double ratePerSecond = 250, rateBurst = 500;
    // A seat that falls this far behind with the picture is let go.
    size_t mostQueuedBytes = 8u << 20;
};

struct Server;
struct Room;

struct Outgoing {
    std::string data;
    bool binary = true;
    bool close = false;
    uint16_t closeCode = 0;
};
using OutgoingPtr = std::shared_ptr<const Outgoing>;

// A browser's WebSocket, from its upgrade until it is gone.
struct Connection {
    Connection(Server &owner, tcp::socket &&socket) : server(owner), ws(std::move(socket)) {}
    Server &server;
    websocket::stream<beast::tcp_stream> ws;
    beast::flat_buffer buffer;
    uint32_t id = 0;
    std::shared_ptr<Room> room;
    int seat = 0;      // 1..4 once the hello is answered
    bool live = false; // has the whole picture and takes the broadcasts
    std::deque<OutgoingPtr> queue;
    size_t queuedBytes = 0;
    bool writing = false;
    bool closing = false;
    bool gone = false;
    double tokens = 0;
    SteadyClock::time_point lastRefill = SteadyClock::now();
};
using ConnectionPtr = std::shared_ptr<Connection>;

struct Seat {
    bool taken = false;
    std::string token;
    ConnectionPtr connection;
};

// One room: its process's link, its seats and who may act in it.
struct Room {
    Room(Server &owner, asio::io_context &context) : server(owner), link(context) {}
    Server &server;
    std::string code;
    int serial = 0;
    pid_t pid = -1;
    asio::generic::seq_packet_protocol::socket link;
    Seat seats[mostSeats + 1]; // 1..4; seat 1 is the host's
    std::map<uint32_t, ConnectionPtr> connections;
    // Who may act, as the game's record tells it.
    int actorKind = actorHost;
    int actorPlayer = 0;
    bool playing = false;
    int actingSeat = 1;
    // The seat that plays each player 1..4 (0: none, the host acts).
    int playerSeats[mostSeats] = {1, 2, 3, 4};
    uint64_t dropped = 0;
    // Buttons forwarded down and not yet up, and where.
    int heldButtons = 0, heldX = 0, heldY = 0;
    SteadyClock::time_point emptySince = SteadyClock::now();
    bool ended = false;
    std::string endWhy = "exit";
};
using RoomPtr = std::shared_ptr<Room>;

struct Server {
    asio::io_context io;
    Settings settings;
    std::map<std::string, RoomPtr> rooms;
    int nextRoomSerial = 1;
    uint32_t nextConnectionId = 1;
    // Rooms that nobody sits in are looked for once a second.
    asio::steady_timer sweepTimer{io};
    // One buffer takes every room's messages in turn: a room waits for its
    // link to be readable, then its messages are taken at once, so no room
    // holds a buffer of its own.
    std::vector<uint8_t> linkBuffer = std::vector<uint8_t>(roomLinkLargest);
};

void logLine(const std::string &text);
