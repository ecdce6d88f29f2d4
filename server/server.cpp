// korvelin-server: serves the room page and a WebSocket endpoint, starts one
// korvelin-room process for each room (in the play folder, where the rooms
// share the data files and the halls of fame), relays the picture out to the
// seats and the input of the seat that may act in, and ends rooms.
//
// Everything runs on one thread: Boost.Beast's HTTP and WebSocket over
// Boost.Asio, every operation asynchronous. A room is a process of its own,
// so a fault in one ends that room and nothing else.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>

#include <boost/asio.hpp>
#include <boost/asio/generic/seq_packet_protocol.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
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

// Handed to posix_spawn, so a room inherits the server's environment.
extern char **environ;

namespace
{

// ---- Settings ----------------------------------------------------------------

struct Settings {
    // Loopback unless --address says otherwise: only this machine, or a proxy on it, reaches the
    // server.
    std::string address = "127.0.0.1";
    // Port 0 lets the system choose one; main prints the port it really got.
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
// Filled by readSettings before anything else runs and only read from then on.
Settings settings;

// All handlers run inside main's io.run on the one thread, so the shared state below needs no
// locks. It is defined ahead of sweepTimer, which is constructed from it.
asio::io_context io;

void logLine(const std::string &text)
{
    std::fprintf(stderr, "korvelin-server: %s\n", text.c_str());
}

// ---- Secrets -------------------------------------------------------------------

// 128 bits from the operating system's random source, as 32 hex digits.
std::string newSecret()
{
    uint8_t bytes[16];
    // getrandom may return fewer bytes than asked for or be interrupted, so the loop continues
    // where it stopped until all 16 are there.
    size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            logLine("no random source");
            std::abort();
        }
        got += static_cast<size_t>(n);
    }
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Compares without telling by its time how much matched.
bool sameSecret(const std::string &a, const std::string &b)
{
    if (a.size() != b.size()) return false;
    // The loop runs over the full length whatever it meets; a zero at the end means that no byte
    // differed.
    unsigned char differ = 0;
    for (size_t i = 0; i < a.size(); ++i)
        differ |= static_cast<unsigned char>(a[i] ^ b[i]);
    return differ == 0;
}

// ---- Rooms and connections ---------------------------------------------------

struct Outgoing {
    // For a close message this is the reason. A message is shared, as const, by the queues of all
    // who get it, so a picture sent to four seats is held once.
    std::string data;
    bool binary = true;
    bool close = false;
    uint16_t closeCode = 0;
};
using OutgoingPtr = std::shared_ptr<const Outgoing>;

struct Room;

struct Connection {
    explicit Connection(tcp::socket &&socket) : ws(std::move(socket)) {}
    websocket::stream<beast::tcp_stream> ws;
    beast::flat_buffer buffer;
    uint32_t id = 0;
    // The room's map points back at the connection, so the two keep each other alive until
    // detachFromRoom breaks the circle.
    std::shared_ptr<Room> room;
    // It keeps its number after the connection has left its room, which is how a second hello is
    // recognised.
    int seat = 0;      // 1..4 once the hello is answered
    bool live = false; // has the whole picture and takes the broadcasts
    // The front message stays here while it is being written, because the write reads straight
    // from it.
    std::deque<OutgoingPtr> queue;
    // The sizes of the messages queued by send, the one being written included; a close message is
    // not counted.
    size_t queuedBytes = 0;
    // The WebSocket stream allows one write at a time; this is set from the start of a write to
    // its handler.
    bool writing = false;
    // A close message is queued: what stands before it is still written, nothing is added after
    // it.
    bool closing = false;
    // The socket has failed or finished its close, and nothing more is written to it.
    bool gone = false;
    // What is left of the message allowance; withinRate refills and spends it.
    double tokens = 0;
    SteadyClock::time_point lastRefill = SteadyClock::now();
};
using ConnectionPtr = std::shared_ptr<Connection>;

struct Seat {
    // Stays true when the seat's browser goes away, so the seat waits for its token and is not
    // given to a newcomer.
    bool taken = false;
    std::string token;
    // Null while nobody is connected to the seat, taken or not.
    ConnectionPtr connection;
};

struct Room {
    explicit Room(asio::io_context &context) : link(context) {}
    std::string code;
    // The number used in logs, record file names and the welcome; the code itself is kept out of
    // the log.
    int serial = 0;
    pid_t pid = -1;
    // The server's end of the socket pair made by startRoom. One send is one message on it, and
    // its closing is how a room's end is noticed.
    asio::generic::seq_packet_protocol::socket link;
    // One more than the seats, so that a seat's number is its index; element 0 is not used.
    Seat seats[mostSeats + 1]; // 1..4; seat 1 is the host's
    // Keyed by the connection's id, which is also what the room names in a targeted message.
    std::map<uint32_t, ConnectionPtr> connections;
    // Who may act, as the game's record tells it.
    int actorKind = actorHost;
    int actorPlayer = 0;
    bool playing = false;
    // The result of actingSeatOf as last stored by setActingSeat. It must be brought up to date
    // after a change of the actor, the players' seats or a seat being taken.
    int actingSeat = 1;
    // The seat that plays each player 1..4 (0: none, the host acts).
    int playerSeats[mostSeats] = {1, 2, 3, 4};
    // Messages refused because their seat could not act or could not place the players; the seats
    // see the count in the room's state.
    uint64_t dropped = 0;
    // Buttons forwarded down and not yet up, and where.
    int heldButtons = 0, heldX = 0, heldY = 0;
    // Starts at the room's making, so a room nobody ever joins is ended after the idle time too.
    // It means something only while connections is empty.
    SteadyClock::time_point emptySince = SteadyClock::now();
    // Set once by endRoom; after it, nothing goes to the room and its seats get no more states.
    bool ended = false;
    // Whoever tells a room to end writes "idle" or "stopped" here before the signal. Left at
    // "exit", the room ended by itself, and endRoom turns that into "died" if a signal killed it.
    std::string endWhy = "exit";
};
using RoomPtr = std::shared_ptr<Room>;

// Keyed by the room's code. A room is entered once its process and link are working and is taken
// out by endRoom.
std::map<std::string, RoomPtr> rooms;
int nextRoomSerial = 1;
uint32_t nextConnectionId = 1;

// ---- Sending to a browser -------------------------------------------------------

void closeConnection(const ConnectionPtr &connection, uint16_t code, const std::string &reason);

void writeNext(const ConnectionPtr &connection)
{
    // Safe to call after any change to the queue: with a write under way it does nothing, as that
    // write's handler calls again.
    if (connection->writing || connection->queue.empty() || connection->gone) return;
    connection->writing = true;
    OutgoingPtr next = connection->queue.front();
    if (next->close) {
        websocket::close_reason reason(static_cast<websocket::close_code>(next->closeCode),
                                       next->data);
        // The close is the last message a connection writes, so its handler starts no other.
        connection->ws.async_close(reason, [connection](ErrorCode) {
            connection->writing = false;
            connection->gone = true;
            connection->queue.clear();
        });
        return;
    }
    connection->ws.binary(next->binary);
    // The handler's copy of the pointer keeps the connection, and with it the queued bytes being
    // written, alive until the write is done.
    connection->ws.async_write(asio::buffer(next->data), [connection](ErrorCode error, size_t) {
        connection->writing = false;
        if (!connection->queue.empty()) {
            // The size is subtracted before the message is popped, since popping may free it.
            connection->queuedBytes -= connection->queue.front()->data.size();
            connection->queue.pop_front();
        }
        if (error) {
            connection->gone = true;
            connection->queue.clear();
            return;
        }
        writeNext(connection);
    });
}

void send(const ConnectionPtr &connection, const OutgoingPtr &message)
{
    if (connection->closing || connection->gone) return;
    connection->queue.push_back(message);
    connection->queuedBytes += message->data.size();
    // Checked with the new message included. With 8,000,000 bytes waiting, one of 500,000 passes
    // the limit of 8,388,608: the connection is closed, and the close goes behind all that was
    // queued.
    if (connection->queuedBytes > settings.mostQueuedBytes) {
        closeConnection(connection, 4408, "too slow");
        return;
    }
    writeNext(connection);
}

void sendText(const ConnectionPtr &connection, const std::string &text)
{
    auto message = std::make_shared<Outgoing>();
    message->data = text;
    message->binary = false;
    send(connection, message);
}

void detachFromRoom(const ConnectionPtr &connection);

// Sends the close handshake after what is queued; the connection takes
// nothing more and is out of its room at once.
void closeConnection(const ConnectionPtr &connection, uint16_t code, const std::string &reason)
{
    if (connection->closing || connection->gone) return;
    // Done before the close is queued: the seat is free for a reconnect at once, and the state
    // this sends reaches only those who stay.
    detachFromRoom(connection);
    auto message = std::make_shared<Outgoing>();
    message->close = true;
    message->closeCode = code;
    message->data = reason;
    // Put in the queue directly, not through send, so a connection closed for being over its byte
    // limit does not meet that limit again.
    connection->queue.push_back(message);
    connection->closing = true;
    writeNext(connection);
}

// ---- A room's state for its seats -------------------------------------------------

std::string roomState(const Room &room)
{
    // The state goes to all seats of a room, so it tells which seats are taken and present but
    // never a token. A new room whose host has connected gives players 1,2,3,4, act 1, playing
    // false and dropped 0.
    std::ostringstream out;
    out << "{\"t\":\"room\",\"seats\":[";
    for (int s = 1; s <= mostSeats; ++s)
        out << (s > 1 ? "," : "") << "{\"taken\":" << (room.seats[s].taken ? "true" : "false")
            << ",\"here\":" << (room.seats[s].connection ? "true" : "false") << "}";
    out << "],\"players\":[";
    for (int p = 0; p < mostSeats; ++p)
        out << (p > 0 ? "," : "") << room.playerSeats[p];
    out << "],\"act\":" << room.actingSeat << ",\"playing\":" << (room.playing ? "true" : "false")
        << ",\"dropped\":" << room.dropped << "}";
    return out.str();
}

void tellSeats(Room &room, const std::string &text)
{
    auto message = std::make_shared<Outgoing>();
    message->data = text;
    message->binary = false;
    for (auto &[id, connection] : room.connections)
        send(connection, message);
}

void sendToRoom(Room &room, const std::string &message)
{
    // The link of an ended room may be closed already, so input that arrives late is dropped here.
    if (room.ended) return;
    ErrorCode error;
    // The link does not block, so a room that is slow to read cannot hold up the others; a message
    // that does not fit is logged and lost.
    room.link.send(asio::buffer(message), 0, error);
    // A room that cannot take input has ended; its link's read says so.
    if (error) logLine("room " + std::to_string(room.serial) + ": input not delivered");
}

std::string pointMessage(char kind, int buttons, int x, int y)
{
    std::string out(1, kind);
    // A negative value leaves the byte out. A move passes -1 and goes as kind, x, y; a press with
    // buttons 1 goes as kind, 1, x, y.
    if (buttons >= 0) out += static_cast<char>(buttons);
    linkPutU16(out, static_cast<unsigned>(x));
    linkPutU16(out, static_cast<unsigned>(y));
    return out;
}

int actingSeatOf(const Room &room)
{
    // The host acts whenever the actor is not a human player in range, which also keeps the index
    // below within playerSeats.
    if (room.actorKind != actorHuman || room.actorPlayer < 1 || room.actorPlayer > mostSeats)
        return 1;
    // With players placed on seats 1, 1, 2 and 4, player 3 is played by seat 2. If nobody has
    // taken seat 2, or the entry is 0, the host acts for that player.
    int seat = room.playerSeats[room.actorPlayer - 1];
    return seat >= 1 && room.seats[seat].taken ? seat : 1;
}

// The seat that may act changes: buttons it held go up, so that a click
// begun by one seat can never be held on through another's turn.
void setActingSeat(Room &room)
{
    int seat = actingSeatOf(room);
    if (seat == room.actingSeat) return;
    if (room.heldButtons != 0) {
        // Sent while the old seat still holds the turn. The place is that of the last press, as
        // moves do not change heldX and heldY.
        sendToRoom(room, pointMessage(linkRelease, room.heldButtons, room.heldX, room.heldY));
        room.heldButtons = 0;
    }
    room.actingSeat = seat;
}

// ---- Ending a room ------------------------------------------------------------------

void endRoom(const RoomPtr &room)
{
    // The link's read and the server's stop can both come here for the same room; the second call
    // does nothing.
    if (room->ended) return;
    // Set before the connections are closed, so that detachFromRoom sends no room state while they
    // leave one by one.
    room->ended = true;
    int status = 0;
    std::string why = room->endWhy;
    if (room->pid > 0) {
        // This waits on the only thread, so a room is ended only when its link has closed or it
        // has been told to stop. It also collects the process, which would otherwise stay as a
        // zombie.
        waitpid(room->pid, &status, 0);
        if (WIFSIGNALED(status) && why == "exit") why = "died";
    }
    // A killed room gets the shell's kind of number: signal 9 gives 137. Without a process the
    // status stays 0 and so does the code.
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    logLine("room " + std::to_string(room->serial) + " ended (" + why + ", status " +
            std::to_string(code) + ")");
    std::string text =
        "{\"t\":\"end\",\"why\":\"" + why + "\",\"status\":" + std::to_string(code) + "}";
    // closeConnection takes each connection out of the room's map, so the loop needs a list of its
    // own.
    std::vector<ConnectionPtr> connections;
    for (auto &[id, connection] : room->connections)
        connections.push_back(connection);
    for (const ConnectionPtr &connection : connections) {
        // Queued ahead of the close, so a browser learns the reason and status before its socket
        // shuts.
        sendText(connection, text);
        closeConnection(connection, 1000, "room ended");
    }
    ErrorCode ignored;
    room->link.close(ignored);
    // The map's pointer goes here, so callers must pass one of their own, as the read handler and
    // the stop do; a reference to the map's element would die during the call.
    rooms.erase(room->code);
}

// ---- The link from a room --------------------------------------------------------

void handleRoomMessage(const RoomPtr &room, const uint8_t *data, size_t size)
{
    // The first byte is the kind and the rest depends on it. Messages too short for their kind, or
    // of an unknown kind, are ignored.
    if (size == 0) return;
    switch (data[0]) {
    case linkBroadcast: {
        // One copy is made for all receivers, without the kind byte. Connections that linkLive has
        // not named yet are passed over.
        auto message = std::make_shared<Outgoing>();
        message->data.assign(reinterpret_cast<const char *>(data + 1), size - 1);
        for (auto &[id, connection] : room->connections)
            if (connection->live) send(connection, message);
        return;
    }
    case linkTargeted:
    case linkLive: {
        // One byte of kind and four of connection id; a targeted message carries its data after
        // these.
        if (size < 5) return;
        // The browser may have left since the room was asked, and then the answer is dropped.
        auto found = room->connections.find(linkU32(data + 1));
        if (found == room->connections.end()) return;
        if (data[0] == linkLive) {
            found->second->live = true;
            return;
        }
        auto message = std::make_shared<Outgoing>();
        message->data.assign(reinterpret_cast<const char *>(data + 5), size - 5);
        send(found->second, message);
        return;
    }
    case linkActor: {
        // Four bytes: the message's kind, the actor's kind, the player and whether a game is on.
        if (size < 4) return;
        room->actorKind = data[1];
        room->actorPlayer = data[2];
        room->playing = data[3] != 0;
        // Worked out before the state is told, so the seats hear of the new actor and the seat
        // acting for it in one message.
        setActingSeat(*room);
        tellSeats(*room, roomState(*room));
        return;
    }
    default: return;
    }
}

// One buffer takes every room's messages in turn: a room waits for its link
// to be readable, then its messages are taken at once, so no room holds a
// buffer of its own.
std::vector<uint8_t> linkBuffer(roomLinkLargest);

// Each round waits until the link is readable, empties it and waits again. The handler holds the
// room, so the room outlives its place in the map until the wait has finished.
void readRoom(const RoomPtr &room)
{
    room->link.async_wait(asio::socket_base::wait_read, [room](ErrorCode error) {
        // Closing the link in endRoom also ends this wait with an error; the second endRoom then
        // returns at once.
        if (error) return endRoom(room);
        for (;;) {
            ErrorCode failed;
            asio::socket_base::message_flags flags = 0;
            size_t size = room->link.receive(asio::buffer(linkBuffer), 0, flags, failed);
            // The link is empty for now. This relies on its being non-blocking: otherwise the last
            // receive would stop the whole server.
            if (failed == asio::error::would_block || failed == asio::error::try_again) break;
            // An empty receive means that the room's end is closed, as it is once its process is
            // gone.
            if (failed || size == 0) return endRoom(room);
            handleRoomMessage(room, linkBuffer.data(), size);
            if (room->ended) return;
        }
        readRoom(room);
    });
}

// ---- Starting a room -------------------------------------------------------------------

RoomPtr startRoom(const std::string &code)
{
    int pair[2];
    // SEQPACKET keeps each message whole, so the link needs no lengths or framing. CLOEXEC keeps
    // both ends out of other programs; the copy made for the room below does not carry that flag.
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return nullptr;
    // 4 MiB is asked for in both directions on both ends; the system may grant less, and the
    // results are not needed to go on.
    int buffer = 4 << 20;
    for (int end : pair) {
        setsockopt(end, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
        setsockopt(end, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    }
    auto room = std::make_shared<Room>(io);
    room->code = code;
    // The number is used up even when the start fails, so serials may have gaps but are not given
    // twice in one run.
    room->serial = nextRoomSerial++;
    // The first argument is the program itself. With a record folder, the third room tried writes
    // to room-3.jsonl in it.
    std::vector<std::string> arguments{settings.roomProgram};
    if (!settings.recordFolder.empty()) {
        arguments.push_back("--record");
        arguments.push_back(settings.recordFolder + "/room-" + std::to_string(room->serial) +
                            ".jsonl");
    }
    // These pointers reach into the strings of arguments, which must not change or move until
    // posix_spawn has returned.
    std::vector<char *> argv;
    for (std::string &a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // The actions run in the new process in the order they are added. The link is copied to its
    // fixed number before everything above that number is closed, as closing first could take the
    // link with it.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pair[1], roomLinkDescriptor);
    posix_spawn_file_actions_addclosefrom_np(&actions, roomLinkDescriptor + 1);
    // The room starts in the play folder, so the files it opens by relative name are found there.
    posix_spawn_file_actions_addchdir_np(&actions, settings.playFolder.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // An ignored signal stays ignored across exec, and main ignores SIGPIPE, so the room gets its
    // default back. The empty mask makes sure SIGTERM reaches it, which is how rooms are told to
    // end.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    int failed = posix_spawn(&pid, settings.roomProgram.c_str(), &actions, &attributes, argv.data(),
                             environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The room has its own copy now. If the server kept this one open, the link would never read
    // as closed when the process ends, and endRoom would not be called.
    close(pair[1]);
    // posix_spawn returns the error number itself, which is why it is given to strerror in place
    // of errno.
    if (failed != 0) {
        close(pair[0]);
        logLine("a room could not be started: " + std::string(std::strerror(failed)));
        return nullptr;
    }
    room->pid = pid;
    ErrorCode error;
    room->link.assign(asio::generic::seq_packet_protocol(AF_UNIX, 0), pair[0], error);
    // readRoom takes messages until the link would block, and sendToRoom must not wait for a full
    // one; both need this.
    if (!error) room->link.non_blocking(true, error);
    if (error) {
        close(pair[0]);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return nullptr;
    }
    // Listed only now that the process and the link both work, so a failed start leaves nothing to
    // take back.
    rooms[code] = room;
    logLine("room " + std::to_string(room->serial) + " started");
    // Only the wait is set up here. No handler runs before the current one returns, so answer can
    // still fill in the host's seat before a message or a hello comes.
    readRoom(room);
    return room;
}

// ---- Input from a browser ------------------------------------------------------------

void detachFromRoom(const ConnectionPtr &connection)
{
    // A copy, because the connection's own pointer is reset next and the room is needed to the
    // end. A connection without a room, not yet greeted or already detached, needs nothing.
    RoomPtr room = connection->room;
    if (!room) return;
    connection->room.reset();
    room->connections.erase(connection->id);
    // The seat is cleared only if it still points at this connection. Its token and taken stay, so
    // the same browser can come back to it.
    if (connection->seat > 0 && room->seats[connection->seat].connection == connection)
        room->seats[connection->seat].connection.reset();
    // The last one out starts the idle time that sweepRooms measures.
    if (room->connections.empty()) room->emptySince = SteadyClock::now();
    if (!room->ended) tellSeats(*room, roomState(*room));
}

// A token bucket: true while the connection keeps to its rate.
bool withinRate(Connection &connection)
{
    // With the defaults, an empty bucket gains 2.5 tokens in 10 milliseconds; one message then
    // leaves 1.5. A pause of ten seconds fills it to 500, not 2500, so a burst stays bounded.
    auto now = SteadyClock::now();
    double seconds = std::chrono::duration<double>(now - connection.lastRefill).count();
    connection.lastRefill = now;
    connection.tokens =
        std::min(settings.rateBurst, connection.tokens + seconds * settings.ratePerSecond);
    if (connection.tokens < 1) return false;
    connection.tokens -= 1;
    return true;
}

void welcome(const ConnectionPtr &connection, const RoomPtr &room, const std::string &token)
{
    int seat = 0;
    // A hello without a token takes the lowest free seat. answer marks seat 1 as taken when the
    // room is made, so newcomers get 2 to 4 and the host comes in by token.
    if (token.empty()) {
        for (int s = 1; s <= mostSeats && seat == 0; ++s)
            if (!room->seats[s].taken) seat = s;
        if (seat == 0) return closeConnection(connection, 4409, "room full");
        room->seats[seat].taken = true;
        // The seat's key for later connections: a reloaded page sends it to get the same seat
        // back.
        room->seats[seat].token = newSecret();
    } else {
        // Only taken seats are compared, since a free one has no token yet. A token that fits none
        // is refused and does not fall back to a free seat.
        for (int s = 1; s <= mostSeats && seat == 0; ++s)
            if (room->seats[s].taken && sameSecret(room->seats[s].token, token)) seat = s;
        if (seat == 0) return closeConnection(connection, 4403, "refused");
    }
    // The same seat from a new page: the old one is let go.
    ConnectionPtr old = room->seats[seat].connection;
    // Closed before the seat is given its new connection, so that the old one's detaching clears
    // only itself.
    if (old && old != connection) closeConnection(old, 4001, "seat taken over");
    connection->seat = seat;
    connection->room = room;
    room->connections[connection->id] = connection;
    room->seats[seat].connection = connection;
    // A newly taken seat may belong to the player who is to act. If player 2 acts and seat 2 was
    // free, the host stood in until now and the turn goes to seat 2.
    setActingSeat(*room);
    // The first message the browser gets from the room, ahead of the state below, and the only
    // kind that carries the token; it goes to this connection alone.
    sendText(connection, "{\"t\":\"welcome\",\"seat\":" + std::to_string(seat) + ",\"token\":\"" +
                             room->seats[seat].token +
                             "\",\"room\":" + std::to_string(room->serial) + "}");
    tellSeats(*room, roomState(*room));
    // Tells the room the id of the new connection. Until the room answers with linkLive for that
    // id, the connection gets no broadcasts.
    std::string whole(1, linkWhole);
    linkPutU32(whole, connection->id);
    sendToRoom(*room, whole);
}

void handleInput(const ConnectionPtr &connection, const BrowserMessage &message)
{
    // A connection can have been greeted and have lost its room since; its input is then ignored.
    RoomPtr room = connection->room;
    if (!room || room->ended) return;
    if (message.kind == BrowserKind::seats) {
        // The host places the players before a game, never during one.
        if (connection->seat != 1 || room->playing) {
            // Counted as dropped, like input out of turn; the state sent below shows the sender
            // the places that still hold.
            room->dropped += 1;
        } else {
            std::copy(message.playerSeats, message.playerSeats + mostSeats, room->playerSeats);
            // Placing a player on another seat can move the turn, for instance when the acting
            // player is the one moved.
            setActingSeat(*room);
        }
        tellSeats(*room, roomState(*room));
        return;
    }
    // The server decides whose input counts: whatever a page sends, only the acting seat's keys
    // and pointer reach the room.
    if (connection->seat != room->actingSeat) {
        room->dropped += 1;
        // Pointer motion is counted but not told at once: it comes often.
        if (message.kind != BrowserKind::move) tellSeats(*room, roomState(*room));
        return;
    }
    switch (message.kind) {
    case BrowserKind::key: {
        // Three bytes: the kind, the key's code and its scan code.
        std::string out{linkKey, static_cast<char>(message.code),
                        static_cast<char>(message.scanCode)};
        return sendToRoom(*room, out);
    }
    case BrowserKind::move:
        return sendToRoom(*room, pointMessage(linkMove, -1, message.x, message.y));
    case BrowserKind::press:
        // Buttons are bits. Pressing 1 and then 2 gives 3, and releasing 1 leaves 2, which is what
        // setActingSeat lets go if the turn moves on now.
        room->heldButtons |= message.buttons;
        room->heldX = message.x;
        room->heldY = message.y;
        return sendToRoom(*room, pointMessage(linkPress, message.buttons, message.x, message.y));
    case BrowserKind::release:
        room->heldButtons &= ~message.buttons;
        return sendToRoom(*room, pointMessage(linkRelease, message.buttons, message.x, message.y));
    default: return;
    }
}

// One message is read, checked, acted on, and only then is the next asked for, so a connection's
// messages are handled in the order they came.
void readBrowser(const ConnectionPtr &connection, const std::string &code)
{
    connection->ws.async_read(connection->buffer, [connection, code](ErrorCode error, size_t) {
        if (error) {
            // Set before detaching, so nothing more is sent here. The queue is left alone, since a
            // write may still be reading its front; that write's handler clears it.
            connection->gone = true;
            detachFromRoom(connection);
            return;
        }
        // After a close is queued, further messages are ignored and no new read is begun.
        if (connection->closing) return;
        auto data = connection->buffer.data();
        BrowserMessage message;
        bool wellFormed =
            connection->ws.got_binary() &&
            parseBrowserMessage(static_cast<const uint8_t *>(data.data()), data.size(), message);
        // The parsing reads straight from the buffer, so it is emptied only afterwards; otherwise
        // the next message would be appended to this one.
        connection->buffer.consume(connection->buffer.size());
        if (!wellFormed) return closeConnection(connection, 4400, "malformed");
        // Every well-formed message costs a token, the hello and input out of turn included.
        if (!withinRate(*connection)) return closeConnection(connection, 4429, "too fast");
        const bool greeted = connection->seat != 0;
        // The hello has to come first and only once; anything else before it, or a second one,
        // closes the connection.
        if (message.kind == BrowserKind::hello) {
            if (greeted) return closeConnection(connection, 4400, "malformed");
            // The room is looked up at the hello, not at the upgrade, so a socket for a missing
            // room opens and is then closed with code 4404, which the page can read.
            auto found = rooms.find(code);
            if (found == rooms.end() || found->second->ended)
                return closeConnection(connection, 4404, "no such room");
            welcome(connection, found->second, message.token);
        } else {
            if (!greeted) return closeConnection(connection, 4400, "malformed");
            handleInput(connection, message);
        }
        readBrowser(connection, code);
    });
}

// ---- HTTP ------------------------------------------------------------------------------

using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

// A page file from the first site folder that holds it.
bool readPageFile(const std::string &name, std::string &body)
{
    // The name is joined to the folder as it is, so it must be a fixed one or have passed
    // pageFileName. When no folder has the file, body is left as it was.
    for (const std::string &folder : settings.siteFolders) {
        std::ifstream in(folder + "/" + name, std::ios::binary);
        if (!in) continue;
        std::ostringstream text;
        text << in.rdbuf();
        body = text.str();
        return true;
    }
    return false;
}

std::string contentType(const std::string &name)
{
    auto ends = [&name](const char *suffix) {
        // The length is compared first, as a name shorter than the suffix would make the start
        // position wrap round.
        size_t n = std::strlen(suffix);
        return name.size() >= n && name.compare(name.size() - n, n, suffix) == 0;
    };
    if (ends(".html")) return "text/html; charset=utf-8";
    // Both are needed: "main.mjs" ends in "mjs", not in ".js".
    if (ends(".js") || ends(".mjs")) return "text/javascript; charset=utf-8";
    if (ends(".css")) return "text/css; charset=utf-8";
    if (ends(".wasm")) return "application/wasm";
    if (ends(".png")) return "image/png";
    if (ends(".data")) return "application/octet-stream";
    if (ends(".webmanifest")) return "application/manifest+json";
    // No type means that the kind is not served; pageFileName relies on this.
    return "";
}

// A page file: a plain name of a file directly in the site folder, of a
// kind a page is made of.
bool pageFileName(const std::string &name)
{
    // The first character may not be a dot, which shuts out ".." and hidden files, and the loop
    // shuts out slashes. So "room.js" passes, while ".room.js", "a/b.js" and "notes.txt" do not.
    if (name.empty() || name[0] == '.' || name.size() > 64) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-')
            return false;
    return !contentType(name).empty();
}

std::string simplePage(const std::string &title, const std::string &text)
{
    // Title and text go into the page unescaped, so they must be the server's own words and never
    // part of a request.
    return "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + title +
           "</title><style>body{background:#000;color:#ccc;font:16px "
           "system-ui,sans-serif;margin:3em}"
           "h1{color:#fff;font-size:20px}a{color:#6cf}</style></head><body><h1>" +
           title + "</h1><p>" + text + "</p><p><a href=\"/\">Back</a></p></body></html>";
}

std::shared_ptr<Response> respond(const Request &request, http::status status,
                                  const std::string &type, std::string body)
{
    // Shared, because the asynchronous write refers to the response until it is done and its
    // handler has to keep it.
    auto response = std::make_shared<Response>(status, request.version());
    response->set(http::field::server, "korvelin-server");
    // The game's page offers "Play online" when its own file comes with this.
    response->set("X-Korvelin-Rooms", "1");
    response->set(http::field::content_type, type);
    // Browsers keep no copy, so a page is never older than the server, and answers that hold a
    // code or a token are not stored.
    response->set(http::field::cache_control, "no-store");
    response->set("X-Content-Type-Options", "nosniff");
    response->set("Content-Security-Policy", "frame-ancestors 'none'");
    response->keep_alive(request.keep_alive());
    response->body() = std::move(body);
    // Sets the length from the body, so it has to follow the body. A HEAD answer is emptied later
    // and keeps the length a GET would have.
    response->prepare_payload();
    return response;
}

std::shared_ptr<Response> page(const Request &request, http::status status,
                               const std::string &title, const std::string &text)
{
    return respond(request, status, "text/html; charset=utf-8", simplePage(title, text));
}

// The Origin of a browser's request: the server's own page (the host it was
// asked for), or one the server was told to allow. A request without one
// comes from no page.
bool originAllowed(const Request &request)
{
    // Browsers send an Origin with POST requests and WebSocket upgrades, the two this is asked
    // about. A client that sends none is refused.
    auto field = request.find(http::field::origin);
    if (field == request.end()) return false;
    std::string origin(field->value());
    std::string host(request[http::field::host]);
    // Both schemes count: the server itself speaks plain HTTP, but behind a proxy with TLS the
    // page's origin begins with https.
    if (!host.empty() && (origin == "http://" + host || origin == "https://" + host)) return true;
    // Compared letter by letter, so an allowed origin has to be given as browsers write it:
    // scheme, host and any unusual port, without a slash at the end.
    for (const std::string &allowed : settings.origins)
        if (origin == allowed) return true;
    return false;
}

// Paths: /r/CODE, /r/CODE/ws, /r/CODE/create: the code, and what follows.
bool roomPath(const std::string &target, std::string &code, std::string &rest)
{
    if (target.rfind("/r/", 0) != 0) return false;
    std::string path = target.substr(3);
    size_t slash = path.find('/');
    // Without a slash the position is npos and the whole path is the code. "/r/CODE/ws" gives CODE
    // and "/ws"; "/r/CODE" gives CODE and nothing.
    code = path.substr(0, slash);
    rest = slash == std::string::npos ? "" : path.substr(slash);
    // A code of the wrong form makes this false although code and rest are filled in, so callers
    // use them only after a true.
    return isSecret(code);
}

std::shared_ptr<Response> answer(const Request &request)
{
    std::string target(request.target());
    // The query is cut off, so the comparisons below see the path alone; without a question mark
    // the whole target stays.
    target = target.substr(0, target.find('?'));
    std::string code, rest;
    const bool inRoom = roomPath(target, code, rest);
    // Only POST requests change anything, so they must come from an allowed page; GET and HEAD are
    // answered whatever their origin.
    if (request.method() == http::verb::post) {
        if (!originAllowed(request))
            return page(request, http::status::forbidden, "Refused", "Not from this page.");
        // Only a code is handed out; nothing is kept for it, and the room comes to be with the
        // later request to create it.
        if (target == "/rooms/new")
            return respond(request, http::status::ok, "application/json",
                           "{\"code\":\"" + newSecret() + "\"}");
        // The room limit is looked at before the code, so a full server answers 503 even for a
        // code already in use.
        if (inRoom && rest == "/create") {
            if (rooms.size() >= settings.mostRooms)
                return page(request, http::status::service_unavailable, "Server full",
                            "Every room of this server is in use. Please try again later.");
            // Without this, a second request would replace the room in the map and leave the first
            // running unlisted.
            if (rooms.count(code) != 0)
                return respond(request, http::status::conflict, "application/json",
                               "{\"error\":\"exists\"}");
            RoomPtr room = startRoom(code);
            if (!room)
                return page(request, http::status::service_unavailable, "No room",
                            "A room could not be started. Please try again later.");
            // Taken in the same handler that starts the room, so no hello can get seat 1 first.
            // The page that asked gets the token and shows it in its hello.
            room->seats[1].taken = true;
            room->seats[1].token = newSecret();
            return respond(request, http::status::ok, "application/json",
                           "{\"token\":\"" + room->seats[1].token + "\"}");
        }
        return page(request, http::status::not_found, "Not found", "There is nothing here.");
    }
    if (request.method() != http::verb::get && request.method() != http::verb::head)
        return page(request, http::status::method_not_allowed, "Not allowed",
                    "Only pages are served here.");
    std::string name, body;
    if (target == "/") {
        // The game's own page when the site has it (it offers "Play online").
        name = readPageFile("index.html", body) ? "index.html" : "room.html";
    } else if (inRoom && rest.empty()) {
        // A link to an ended room gets a clear answer here instead of a page whose socket would be
        // refused.
        if (rooms.count(code) == 0)
            return page(request, http::status::not_found, "No such room",
                        "This room does not exist, or it has ended. Ask for a new invitation.");
        name = "room.html";
    } else if (target.size() > 1 && target.find('/', 1) == std::string::npos &&
               pageFileName(target.substr(1))) {
        name = target.substr(1);
    } else {
        return page(request, http::status::not_found, "Not found", "There is nothing here.");
    }
    // Also reached for "/", whose page may have been read already when its name was chosen; the
    // body is then simply read again.
    if (!readPageFile(name, body))
        return page(request, http::status::not_found, "Not found", "There is nothing here.");
    auto response = respond(request, http::status::ok, contentType(name), std::move(body));
    return response;
}

struct HttpSession {
    explicit HttpSession(tcp::socket &&socket) : stream(std::move(socket)) {}
    // Gives up its socket when the request is an upgrade; the session is not read again after
    // that.
    beast::tcp_stream stream;
    // Kept from one request to the next, since a read may already have taken in the start of the
    // following one.
    beast::flat_buffer buffer;
    // A parser serves for a single request, so readRequest puts a new one in place each time.
    std::optional<http::request_parser<http::string_body>> parser;
};
using HttpSessionPtr = std::shared_ptr<HttpSession>;

void readRequest(const HttpSessionPtr &session);

void startWebSocket(const HttpSessionPtr &session, const Request &request, const std::string &code)
{
    // The socket moves out of the HTTP stream into the connection, which from here on is kept
    // alive only by its handlers until a room takes it in.
    auto connection = std::make_shared<Connection>(session->stream.release_socket());
    connection->id = nextConnectionId++;
    // A full bucket, so the first messages of a new connection are not refused.
    connection->tokens = settings.rateBurst;
    connection->ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    // A longer message makes the read fail, so the connection ends without the message being held
    // in full.
    connection->ws.read_message_max(browserLargest);
    connection->ws.async_accept(request, [connection, code](ErrorCode error) {
        if (error) return;
        // The connection has neither room nor seat yet; welcome gives it both after a hello.
        readBrowser(connection, code);
    });
}

void handleRequest(const HttpSessionPtr &session)
{
    Request request = session->parser->release();
    std::string target(request.target());
    std::string code, rest;
    // Sorted out first, since an upgrade leaves HTTP for good. The query is not cut off here, so
    // what follows the code must be exactly "/ws".
    if (websocket::is_upgrade(request)) {
        if (!roomPath(target, code, rest) || rest != "/ws" || !originAllowed(request)) {
            auto response =
                page(request, http::status::forbidden, "Refused", "Not from this page.");
            // The connection ends after this answer. Only the sending side is shut down, so the
            // browser can still read the answer.
            response->keep_alive(false);
            http::async_write(session->stream, *response, [session, response](ErrorCode, size_t) {
                ErrorCode ignored;
                session->stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
            });
            return;
        }
        return startWebSocket(session, request, code);
    }
    auto response = answer(request);
    // The length was set from the full body and stays in the header, as HEAD requires.
    if (request.method() == http::verb::head) response->body().clear();
    // The handler holds the response as well as the session; without that the response would be
    // freed while it is still being written.
    http::async_write(session->stream, *response, [session, response](ErrorCode error, size_t) {
        if (error) return;
        if (!response->keep_alive()) {
            ErrorCode ignored;
            session->stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
            return;
        }
        // The next request is read only after this answer is out, so requests sent ahead on one
        // connection are answered in order.
        readRequest(session);
    });
}

void readRequest(const HttpSessionPtr &session)
{
    session->parser.emplace();
    // Requests here are small and their bodies are not used, so anything over these limits ends
    // the read with an error and the connection with it.
    session->parser->header_limit(8192);
    session->parser->body_limit(1024);
    // Covers the whole request and, on a kept connection, the wait for it: a browser silent for 30
    // seconds is let go.
    session->stream.expires_after(std::chrono::seconds(30));
    http::async_read(session->stream, session->buffer, *session->parser,
                     [session](ErrorCode error, size_t) {
                         if (error) return;
                         // The limit is for reading only. It is lifted before the answer is
                         // written or the socket becomes a WebSocket, which keeps its own
                         // timeouts.
                         session->stream.expires_never();
                         handleRequest(session);
                     });
}

void acceptNext(tcp::acceptor &acceptor)
{
    // The acceptor is held by reference, so it has to outlive the loop; it is main's and lasts
    // until io.run has returned.
    acceptor.async_accept([&acceptor](ErrorCode error, tcp::socket socket) {
        if (!error) {
            auto session = std::make_shared<HttpSession>(std::move(socket));
            readRequest(session);
        }
        // Asked for again after a failed accept too, so one bad connection does not end the
        // listening.
        acceptNext(acceptor);
    });
}

// ---- Rooms nobody sits in end --------------------------------------------------------

asio::steady_timer sweepTimer(io);

void sweepRooms()
{
    auto now = SteadyClock::now();
    for (auto &[code, room] : rooms) {
        // A room already told to end for idleness keeps that reason until its process is gone, so
        // it is signalled once and not every second.
        if (!room->connections.empty() || room->endWhy == "idle") continue;
        if (now - room->emptySince >= std::chrono::seconds(settings.idleSeconds)) {
            // Written before the signal, so that endRoom reports "idle" and not "exit" or "died".
            room->endWhy = "idle";
            // The room is only asked to end here. Its closing link then leads readRoom to endRoom,
            // which takes it out of the map; doing so in this loop would break the iteration.
            kill(room->pid, SIGTERM);
        }
    }
    sweepTimer.expires_after(std::chrono::seconds(1));
    sweepTimer.async_wait([](ErrorCode error) {
        // Cancelling the timer gives an error, and the sweeping stops with it.
        if (!error) sweepRooms();
    });
}

// ---- Start ------------------------------------------------------------------------------

// A new play folder gets the installed data files it lacks; a file already
// there (a hall of fame) is never overwritten.
bool seedPlayFolder()
{
    namespace fs = std::filesystem;
    std::error_code error;
    // The error is not looked at because the next line asks what matters: whether the folder is
    // there now, new or old.
    fs::create_directories(settings.playFolder, error);
    if (!fs::is_directory(settings.playFolder)) return false;
    if (settings.dataFolder.empty()) return true;
    // A data folder that cannot be opened gives an empty list, so the server starts without
    // seeding. Folders inside it are not copied.
    for (const fs::directory_entry &entry : fs::directory_iterator(settings.dataFolder, error)) {
        if (!entry.is_regular_file()) continue;
        fs::path to = fs::path(settings.playFolder) / entry.path().filename();
        if (!fs::exists(to)) fs::copy_file(entry.path(), to, error);
    }
    return true;
}

void usage()
{
    std::fprintf(
        stderr,
        "usage: korvelin-server --play FOLDER --site FOLDER... [--data FOLDER] [--room PROGRAM]\n"
        "         [--address 127.0.0.1] [--port 8080] [--records FOLDER] [--rooms N]\n"
        "         [--idle-seconds N] [--allow-origin ORIGIN]...\n");
}

bool wholeNumber(const std::string &text, long &number)
{
    // Nine digits at most keep the value below a billion, which fits an int as well as a long.
    // Signs, spaces and the empty text are refused, so "-5" is not a number here.
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    number = std::strtol(text.c_str(), nullptr, 10);
    return true;
}

bool readSettings(int argc, char **argv)
{
    // The default room program is the one beside the server's own executable, whatever folder the
    // server was started from.
    std::string self = std::filesystem::canonical("/proc/self/exe").parent_path().string();
    settings.roomProgram = self + "/korvelin-room";
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        // Every option takes a value, so a name at the end of the line is an error.
        if (i + 1 >= argc) return false;
        std::string value = argv[++i];
        long number = 0;
        // Tried on every value but only asked about by the numeric options. "--port 70000" fails
        // its condition, matches no later name and ends at the last else with the usage text.
        bool numeric = wholeNumber(value, number);
        if (name == "--address")
            settings.address = value;
        else if (name == "--port" && numeric && number <= 65535)
            settings.port = static_cast<unsigned short>(number);
        else if (name == "--play")
            settings.playFolder = value;
        else if (name == "--site")
            settings.siteFolders.push_back(value);
        else if (name == "--data")
            settings.dataFolder = value;
        else if (name == "--room")
            settings.roomProgram = value;
        else if (name == "--records")
            settings.recordFolder = value;
        else if (name == "--rooms" && numeric && number > 0)
            settings.mostRooms = static_cast<size_t>(number);
        else if (name == "--idle-seconds" && numeric)
            settings.idleSeconds = static_cast<int>(number);
        else if (name == "--allow-origin")
            settings.origins.push_back(value);
        else
            return false;
    }
    if (settings.playFolder.empty() || settings.siteFolders.empty()) return false;
    // Made absolute while the current folder is still the one the user meant. The record folder
    // needs it most: a room opens its record after moving to the play folder.
    settings.playFolder = std::filesystem::absolute(settings.playFolder).string();
    if (!settings.recordFolder.empty())
        settings.recordFolder = std::filesystem::absolute(settings.recordFolder).string();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Status 2 stands for a wrong command line, 1 for a folder or port that cannot be used.
    if (!readSettings(argc, argv)) {
        usage();
        return 2;
    }
    if (!seedPlayFolder()) {
        logLine("no play folder " + settings.playFolder);
        return 1;
    }
    // A write to a socket the other side has closed then returns an error to its handler instead
    // of ending the server.
    signal(SIGPIPE, SIG_IGN);
    ErrorCode error;
    tcp::endpoint endpoint(asio::ip::make_address(settings.address, error), settings.port);
    if (error) {
        logLine("not an address: " + settings.address);
        return 2;
    }
    tcp::acceptor acceptor(io);
    acceptor.open(endpoint.protocol(), error);
    // Lets a restarted server bind the port while old connections to it are still in TIME_WAIT.
    // Each step here runs only if those before it worked, so the first error is the one reported.
    if (!error) acceptor.set_option(asio::socket_base::reuse_address(true), error);
    if (!error) acceptor.bind(endpoint, error);
    if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error) {
        logLine("cannot listen on " + settings.address + ":" + std::to_string(settings.port) +
                ": " + error.message());
        return 1;
    }
    unsigned short port = acceptor.local_endpoint().port();
    // An IPv6 address needs brackets in a URL, or its colons would run into the port's.
    std::string shown =
        endpoint.address().is_v6() ? "[" + settings.address + "]" : settings.address;
    std::printf("korvelin-server: open http://%s:%u/\n", shown.c_str(), port);
    // Output to a pipe or file is buffered, and a program waiting for this line would not see it
    // otherwise.
    std::fflush(stdout);
    acceptNext(acceptor);
    // There are no rooms yet; this first call is there to set the timer going.
    sweepRooms();

    // Stopped: every room is told to end (a room ends between two of its
    // reads, never in the middle of writing a file), and is waited for.
    asio::signal_set stop(io, SIGTERM, SIGINT);
    stop.async_wait([&](ErrorCode, int) {
        acceptor.close();
        sweepTimer.cancel();
        // endRoom takes rooms out of the map, so both loops run over a copy that also keeps the
        // rooms alive.
        std::vector<RoomPtr> open;
        for (auto &[code, room] : rooms)
            open.push_back(room);
        for (const RoomPtr &room : open) {
            room->endWhy = "stopped";
            // All rooms are signalled before the first is waited for, so they end side by side and
            // the stop takes as long as the slowest, not the sum.
            kill(room->pid, SIGTERM);
        }
        for (const RoomPtr &room : open)
            endRoom(room);
        io.stop();
    });
    // Returns after the stop handler has called io.stop. The handlers refer to main's acceptor and
    // signal set, which are still alive until then.
    io.run();
    return 0;
}
