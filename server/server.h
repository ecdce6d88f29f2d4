// SPDX-License-Identifier: GPL-3.0-or-later
// The server's records. The server runs on several threads: the listener's,
// which accepts and answers HTTP and makes rooms (a Listener record), and
// one thread a shard (a Shard record), each with its own io_context, its
// rooms, their seats' connections, ticks and sweep. Everything of one room
// runs on its shard's thread, so the relay is single-threaded for each
// room. The Settings and the ServerFiles are fixed before the threads
// start and only read after; the listener and every shard refer to the
// same ones. What is server-wide and changes (which shard has a room, the
// room and connection counts, the rooms that ended lately, the serial
// numbers, the bytes queued) is the Registry's, under its mutex, and is
// changed only through the operations of registry.h, each of which takes
// the lock itself.
//
// Who adds rooms: the listener alone, on its thread (a room it makes, and
// before the shards' threads start, the rooms it adopts). A shard only
// takes its own rooms out when they end. So the checks of a new room (its
// code not listed, the limits) and its listing are made under one lock,
// and a serial number once given is never given again.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

// Boost.Asio uses std::exchange without including it.
#include <utility>

#include <boost/asio.hpp>
#include <boost/asio/generic/seq_packet_protocol.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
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
    // Host names the server answers to besides the loopback ones (a public
    // name behind a proxy); a request for any other name is refused.
    std::vector<std::string> hosts;
    // Proxies in front of the server: for a request from one of these, the
    // client is the last address of its X-Forwarded-For, and the proxy's
    // own connections are not limited by address.
    std::vector<std::string> proxies;
    // Rooms at once (0: as many as the machine carries, load.h).
    size_t mostRooms = 0;
    int idleSeconds = 300;
    bool checkOnly = false; // --check: the settings and folders looked at, no more
    // Each room's limits: address space (MiB), processor time (s), open files.
    unsigned long roomMemoryMiB = 1024, roomCpuSeconds = 7200, roomFiles = 64;
    // A room that nobody has joined since it was made ends after this.
    int unjoinedSeconds = 30;
    // A player whose connection is gone this long may be stood in for by
    // the host.
    int standInSeconds = 10;
    // A WebSocket that has not said hello by then is closed.
    int helloSeconds = 10;
    // A write to a browser that has not finished by then ends the connection.
    int writeSeconds = 30;
    // Frames a second a connection may send (its messages and control
    // frames, and its bytes at so many a frame), and the burst.
    double ratePerSecond = 250, rateBurst = 500;
    // Hellos for a new place a room takes a second (a whole picture is
    // made for each), with bursts of three times as many.
    double roomHellosPerSecond = 10;
    // A seat that falls this far behind with the picture is let go.
    size_t mostQueuedBytes = 8u << 20;
    // All seats together: past this, a seat that is behind is let go.
    size_t mostServerQueuedBytes = 256u << 20;
    // Connections at once, overall (0: as the open-file limit allows) and
    // from one address.
    size_t mostConnections = 0;
    size_t mostPerAddress = 64;
    // Rooms made by one address that are open at once.
    size_t mostRoomsPerAddress = 8;
    // Watchers of one room.
    int mostWatchers = 16;
    // Past this lag of its loop, a shard takes no new rooms: a loop that
    // waits this long for the processor delays every seat's pointer as
    // much. It stands behind the rooms' answers below, which players feel
    // first; a busy machine wakes a timer 20 ms late now and then while
    // every pointer still comes in time, so this guard alone is not kept
    // that tight.
    int mostLagMilliseconds = 100;
    // Shards, each on a thread of its own (0: as many as processors, at
    // most 8).
    int threads = 0;
    // A browser that has said nothing for this long (a ping unanswered
    // among it) is gone: its seat is free for the stand-in.
    int livenessSeconds = 5;
    // Pointer moves and pings keep to the same rate, but may come as late
    // as this many seconds' worth at once: what a stalled network held
    // back arrives together, and a flood is more than the rate over that
    // time.
    double backlogSeconds = 30;
    // Past this share of the time (in percent) that a shard's thread needs
    // its processor, running or ready and waiting for one, the shard takes
    // no new rooms: its seats' input would wait in the sockets.
    double mostShardPercent = 70;
    // Past this 99th percentile of a shard's rooms' answers to a move (the
    // move written to the room until its pointer comes back), the shard
    // takes no new rooms: the players already in feel the machine's load
    // there first, long before the loop itself lags.
    double mostAnswerMilliseconds = 15;
};

struct Shard;
struct Room;

// The kernel's account of a thread: its time on a processor and its time
// ready and waiting for one (ns), and how many times it ran.
struct ThreadTimes {
    uint64_t ranNs = 0, waitedNs = 0, runs = 0;
};

// A shard's need of its processor (load.h): when the second began and the
// thread's times then, and the share of the last second that the thread
// needed its processor, decaying; read by the listener.
struct ShardLoad {
    SteadyClock::time_point since;
    ThreadTimes last;
    std::atomic<double> neededShare{0};
    // The share of it that the thread ran, decaying the same way.
    std::atomic<double> ranShare{0};
    bool saidSaturated = false;
};

// A token bucket: full when first used.
struct RateBucket {
    bool started = false;
    double tokens = 0;
    SteadyClock::time_point last;
};

struct Outgoing {
    std::string data;
    bool binary = true;
    bool close = false;
    uint16_t closeCode = 0;
};
using OutgoingPtr = std::shared_ptr<const Outgoing>;

// A browser's WebSocket as the relay sees it, from its upgrade until it is
// gone: its queue of messages and its place in a room. The socket itself is
// websocket.cpp's, reached through wake and abandon.
struct Connection {
    explicit Connection(Shard &owner) : shard(owner) {}
    Shard &shard;
    uint32_t id = 0;
    std::string peer; // the browser's address, for the log
    std::shared_ptr<Room> room;
    bool greeted = false; // the hello is answered
    int seat = 0;         // 1..4; 0 for a watcher
    bool live = false;    // has the whole picture and takes the broadcasts
    std::deque<OutgoingPtr> queue;
    size_t queuedBytes = 0;
    bool writing = false; // the front of the queue is being written
    SteadyClock::time_point writingSince;
    bool closing = false;
    bool gone = false;
    // The last pointer message queued or sent to it.
    std::string lastPointer;
    double tokens = 0;
    SteadyClock::time_point lastRefill;
    // The pointer moves' and pings' bucket.
    RateBucket moves;
    SteadyClock::time_point openedAt;
    // The socket writes what is queued (when it is not already writing).
    std::function<void()> wake;
    // The socket is shut at once; nothing more is sent.
    std::function<void()> abandon;
};
using ConnectionPtr = std::shared_ptr<Connection>;

struct Seat {
    bool taken = false;
    std::string token;
    ConnectionPtr connection;
    SteadyClock::time_point leftAt; // when its connection went
};

// The acting seat's newest move, held while the room has not drawn the
// last one it was handed (moves.h).
struct HeldMove {
    bool held = false;
    int x = 0, y = 0;
    // The last move handed to the room, and the room's last frame.
    SteadyClock::time_point handedAt, framedAt;
    // Made with the first move held; waiting while it is set.
    std::shared_ptr<asio::steady_timer> timer;
    bool waiting = false;
};

// One room: its process's link, its seats and who may act in it.
struct Room {
    Room(Shard &owner, asio::io_context &context)
        : shard(owner), link(context), exitWatch(context), endTimer(context)
    {
    }
    Shard &shard;
    std::string code;
    int serial = 0;
    pid_t pid = -1;
    std::string maker; // the address that made it
    asio::generic::seq_packet_protocol::socket link;
    // Input for the room's process; the link unless a test says otherwise.
    std::function<void(const std::string &)> toProcess;
    Seat seats[mostSeats + 1]; // 1..4; seat 1 is the host's
    std::map<uint32_t, ConnectionPtr> connections;
    int watchers = 0;
    // Who may act, as the game's record tells it.
    int actorKind = actorHost;
    int actorPlayer = 0;
    bool playing = false;
    // How many players the game on has (0: no game, or not told yet); a
    // seat whose player is beyond them watches.
    int entered = 0;
    int actingSeat = 1;
    // The seat whose player is to move (0: none), and whether the host acts
    // for it while it is away.
    int turnSeat = 0;
    bool standIn = false;
    // The seat that plays each player 1..4 (0: none, the host acts).
    int playerSeats[mostSeats] = {1, 2, 3, 4};
    uint64_t dropped = 0;
    // The drop count changed since the room's state was last told.
    bool stateDirty = false;
    SteadyClock::time_point lastStateSent;
    // Buttons forwarded down and not yet up, and where.
    int heldButtons = 0, heldX = 0, heldY = 0;
    // Where the acting seat last moved the pointer.
    int moveX = -1, moveY = -1;
    // The oldest move the room has not answered with its pointer yet (none:
    // the epoch).
    SteadyClock::time_point moveSentAt;
    HeldMove heldMove;
    SteadyClock::time_point emptySince;
    // The whole picture asked of the process for one connection (0: none),
    // when, and whether its answer has begun; the connections that take
    // that same answer, and those that wait for the next one. However many
    // come in at once, the process makes one whole picture at a time.
    uint32_t wholeFor = 0;
    SteadyClock::time_point wholeAskedAt;
    bool wholeStarted = false;
    std::vector<uint32_t> wholeRiders, wholeNext;
    // Hellos for a new place in the room: the room's, and by address key.
    RateBucket hellos;
    std::map<std::string, RateBucket> hellosByAddress;
    bool joined = false; // somebody has joined it
    bool ended = false;
    std::string endWhy = "exit";
    // The seats' tokens or who plays whom changed (the room file keeps them
    // for a server after this one); none in the relay's tests.
    std::function<void()> seatsChanged;
    // The process: a descriptor that becomes readable when it has ended
    // (rooms a server before this one started are not its children), the
    // room's own folder.
    asio::posix::stream_descriptor exitWatch;
    bool child = false;
    std::string folder;
    // The room said it ends, with its status; the end request's escalation.
    bool saidEnd = false;
    int endStatus = 0;
    asio::steady_timer endTimer;
};
using RoomPtr = std::shared_ptr<Room>;

// A room that the server runs, and the shard that runs it. The room's maker
// is set before it is listed and never changes; nothing else of the room is
// touched off its shard's thread.
struct Listed {
    Shard *shard = nullptr;
    RoomPtr room;
};

// What is server-wide; everything but queuedBytes under the mutex, and
// reached through registry.h.
struct Registry {
    std::mutex mutex;
    // Every shard; fixed before the threads start.
    std::vector<Shard *> shards;
    std::map<std::string, Listed> rooms;
    // Rooms that ended lately, by code, and why: a seat that comes back to
    // one is told, as the seats that were there were.
    std::map<std::string, std::pair<std::string, SteadyClock::time_point>> endedRooms;
    // Open TCP connections (HTTP and WebSocket), overall and by address.
    size_t openConnections = 0;
    std::map<std::string, size_t> openByAddress;
    int nextRoomSerial = 1;
    // The bytes queued for every seat of every shard together.
    std::atomic<size_t> queuedBytes{0};
};

// The files the whole server works with, found at its start: the key that
// room codes are made and checked with (shared by the servers of one play
// folder), the rooms' folder of this server (one folder a room in it) and
// the lock that makes it this server's, and the room program's file as it
// was when the server started.
struct ServerFiles {
    std::string codeKey;
    std::string roomsFolder;
    int roomsLock = -1;
    dev_t roomProgramDevice = 0;
    ino_t roomProgramInode = 0;
};

// Refusals logged in this second, and how many were left out.
struct RefusalLog {
    SteadyClock::time_point second;
    int logged = 0, leftOut = 0;
};

// What each of the server's threads has: its own loop, the settings and
// files every thread reads, the registry they share, and its own log of
// refusals.
struct ServerThread {
    ServerThread(const Settings &given, const ServerFiles &found, std::shared_ptr<Registry> shared)
        : settings(given), files(found), registry(std::move(shared))
    {
    }
    asio::io_context io;
    const Settings &settings;
    const ServerFiles &files;
    std::shared_ptr<Registry> registry;
    std::atomic<bool> stopping{false};
    RefusalLog refusals;
};

// The listener's thread: it accepts, answers HTTP and makes rooms; it has
// no rooms of its own.
struct Listener : ServerThread {
    using ServerThread::ServerThread;
};

// One shard: a thread that runs its rooms and their seats wholly.
struct Shard : ServerThread {
    using ServerThread::ServerThread;
    // This shard's rooms.
    std::map<std::string, RoomPtr> rooms;
    // Every WebSocket of the shard, greeted or not.
    std::map<uint32_t, ConnectionPtr> connections;
    // The bytes queued for the shard's seats together.
    size_t queuedBytes = 0;
    uint32_t nextConnectionId = 1;
    // Rooms that nobody sits in are looked for once a second.
    asio::steady_timer sweepTimer{io};
    // The relay's tick: late states, stand-ins, stalled writes, the lag.
    asio::steady_timer tickTimer{io};
    SteadyClock::time_point tickDue;
    // The loop's recent lag, decaying; read by the listener.
    std::atomic<double> lagMilliseconds{0};
    // The rooms' answers to moves, in whole milliseconds (the last bucket:
    // that and more), over the second that began at answersSince; the 99th
    // percentile of the last such second, decaying; read by the listener.
    static constexpr int answerBuckets = 64;
    uint32_t answers[answerBuckets] = {};
    uint32_t answerCount = 0;
    SteadyClock::time_point answersSince;
    std::atomic<double> answerMilliseconds{0};
    ShardLoad load;
    // When set, the time the relay sees (a test's clock).
    std::optional<SteadyClock::time_point> fixedNow;
    // One buffer takes every room's messages in turn: a room waits for its
    // link to be readable, then its messages are taken at once, so no room
    // holds a buffer of its own.
    std::vector<uint8_t> linkBuffer = std::vector<uint8_t>(roomLinkLargest);

    SteadyClock::time_point now() const { return fixedNow ? *fixedNow : SteadyClock::now(); }
};

void logLine(const std::string &text);
// A refusal for the operator: the room's serial (0: none) and the peer's
// address, never a code or a token; at most a few lines a second.
void logRefusal(ServerThread &thread, const std::string &what, int serial, const std::string &peer);
