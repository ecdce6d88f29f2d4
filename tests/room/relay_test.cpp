// SPDX-License-Identifier: GPL-3.0-or-later
// The server's relay between a room and its seats, driven with no sockets:
// slow seats, seats that leave and come back, watchers, the host standing in
// for an absent player, and what the seats are told.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "server/limits.h"
#include "server/load.h"
#include "server/moves.h"
#include "server/registry.h"
#include "tests/room/relay_fixture.h"

namespace
{

using namespace std::chrono_literals;

// Matches on a fragment of the text, so a test names only the fields it is about. Binary frames
// and close messages do not match, whatever bytes they carry.
bool isText(const OutgoingPtr &message, const std::string &part)
{
    return !message->binary && !message->close && message->data.find(part) != std::string::npos;
}

// The last room state queued for the connection.
std::string lastState(const ConnectionPtr &connection)
{
    // Searching from the back gives the newest state, since older ones may still wait ahead of it
    // in the queue.
    for (auto it = connection->queue.rbegin(); it != connection->queue.rend(); ++it)
        if (isText(*it, "\"t\":\"room\"")) return (*it)->data;
    // With no state queued the result is an empty string: a search for an expected part then
    // fails, while a check that a part is absent passes.
    return "";
}

size_t queuedEverywhere(const Shard &shard)
{
    size_t total = 0;
    for (const auto &[id, connection] : shard.connections)
        total += connection->queuedBytes;
    return total;
}

class Relay : public ::testing::Test, public RelayFixture
{
};

TEST_F(Relay, ASeatThatStopsReadingIsLetGoWhileTheOthersPlayOn)
{
    settings.mostQueuedBytes = 4000;
    RoomPtr room = makeRoom();
    ConnectionPtr host = join(room, room->seats[1].token);
    ConnectionPtr stalled = join(room);
    ConnectionPtr keys = join(room);
    ConnectionPtr alsoStalled = join(room);
    for (const ConnectionPtr &c : {host, stalled, keys, alsoStalled})
        live(room, c);
    // Two seats stop reading; the host and the seat sending keys read on.
    std::vector<OutgoingPtr> written;
    for (int i = 0; i < 200 && !(stalled->closing && alsoStalled->closing); ++i) {
        broadcast(room, std::string(1, pictureFrame) + std::string(100, 'x'));
        takeBrowserMessage(keys, room->code, key('a'));
        advance(100ms);
        relayTick(shard);
        finish(host, 100, &written);
        finish(keys, 100);
    }
    ASSERT_TRUE(stalled->closing);
    ASSERT_TRUE(alsoStalled->closing);
    // Let go at once: behind it only the message being written and the
    // close, not its backlog.
    ASSERT_EQ(stalled->queue.size(), 2u);
    EXPECT_TRUE(stalled->queue.back()->close);
    EXPECT_EQ(stalled->queue.back()->closeCode, closeTooSlow);
    EXPECT_EQ(room->connections.count(stalled->id), 0u);
    EXPECT_EQ(room->connections.size(), 2u);
    EXPECT_EQ(shard.queuedBytes, queuedEverywhere(shard));
    // The others were told and still get the picture.
    broadcast(room, std::string(1, pictureFrame) + "after");
    finish(host, 100, &written);
    EXPECT_TRUE(std::any_of(written.begin(), written.end(), [](const OutgoingPtr &m) {
        return isText(m, "{\"taken\":true,\"here\":false},{\"taken\":true,\"here\":true},"
                         "{\"taken\":true,\"here\":false}");
    }));
    EXPECT_EQ(written.back()->data, std::string(1, pictureFrame) + "after");
    // The stalled write is given up after its deadline, and the seat is gone.
    advance(3s);
    relayTick(shard);
    EXPECT_TRUE(stalled->gone);
    EXPECT_EQ(shard.connections.count(stalled->id), 0u);
    EXPECT_EQ(shard.queuedBytes, queuedEverywhere(shard));
}

TEST_F(Relay, TheServersQueuesTogetherAreBoundedButASeatThatKeepsUpStays)
{
    settings.mostServerQueuedBytes = 3000;
    RoomPtr room = makeRoom();
    ConnectionPtr keepsUp = join(room, room->seats[1].token);
    ConnectionPtr behind = join(room);
    live(room, keepsUp);
    live(room, behind);
    for (int i = 0; i < 40; ++i) {
        broadcast(room, std::string(1, pictureFrame) + std::string(200, 'x'));
        finish(keepsUp, 100);
    }
    EXPECT_TRUE(behind->closing);
    EXPECT_FALSE(keepsUp->closing);
    EXPECT_LE(shard.queuedBytes, 3000u + 300u);
}

TEST_F(Relay, TheHostStandsInForAnAbsentPlayerUntilThePlayerIsBack)
{
    settings.standInSeconds = 10;
    RoomPtr room = makeRoom();
    ConnectionPtr host = join(room, room->seats[1].token);
    ConnectionPtr guest = join(room);
    ASSERT_EQ(guest->seat, 2);
    const std::string token = room->seats[2].token;
    actor(room, actorHuman, 2, true);
    EXPECT_EQ(room->actingSeat, 2);
    EXPECT_NE(lastState(host).find("\"act\":2,\"turn\":2,\"standIn\":false"), std::string::npos);

    lose(guest->id);
    // Within the grace the player's seat still has the move.
    advance(9s);
    relayTick(shard);
    takeBrowserMessage(host, room->code, key('x'));
    const std::string x{linkKey, 'x', 0};
    EXPECT_TRUE(input[room->serial].empty() || input[room->serial].back() != x);
    advance(1s);
    relayTick(shard);
    EXPECT_EQ(room->actingSeat, 1);
    EXPECT_NE(lastState(host).find("\"act\":1,\"turn\":2,\"standIn\":true"), std::string::npos);
    takeBrowserMessage(host, room->code, key('y'));
    EXPECT_EQ(input[room->serial].back(), (std::string{linkKey, 'y', 0}));

    ConnectionPtr back = join(room, token);
    EXPECT_EQ(back->seat, 2);
    EXPECT_EQ(room->actingSeat, 2);
    EXPECT_NE(lastState(host).find("\"act\":2,\"turn\":2,\"standIn\":false"), std::string::npos);
}

TEST_F(Relay, TheSeatsAreKeptOnceForEveryChangeOfThem)
{
    RoomPtr room = makeRoom();
    int kept = 0;
    // The callback counts into a local of this test, so the count is good only while the test body
    // runs.
    room->seatsChanged = [&kept] { ++kept; };
    // The guest comes before the host here. The one call covers the host's seat too, whose token
    // exists as soon as the room is made, so the host's own join must not cause another.
    ConnectionPtr guest = join(room);
    EXPECT_EQ(kept, 1) << "a new seat's token at the room's first join";
    ConnectionPtr host = join(room, room->seats[1].token);
    EXPECT_EQ(kept, 1) << "the host's seat was kept already";
    ConnectionPtr third = join(room);
    EXPECT_EQ(kept, 2) << "a new seat's token";
    BrowserMessage placing;
    placing.kind = BrowserKind::seats;
    const int seats[mostSeats] = {1, 2, 0, 0};
    std::copy(seats, seats + mostSeats, placing.playerSeats);
    takeBrowserMessage(host, room->code, placing);
    // The second placing equals what the room already holds, so the two messages together raise
    // the count by one, from 2 to 3.
    takeBrowserMessage(host, room->code, placing);
    EXPECT_EQ(kept, 3) << "the same placing again changes nothing";
    const std::string token = room->seats[2].token;
    // Neither leaving nor coming back alters a token or a placing, so the count must stay at 3
    // through both calls.
    lose(guest->id);
    join(room, token);
    EXPECT_EQ(kept, 3) << "a seat that comes back with its token";
}

TEST_F(Relay, ButtonsHeldByTheStandInGoUpWhenThePlayerIsBack)
{
    settings.standInSeconds = 0;
    RoomPtr room = makeRoom();
    ConnectionPtr host = join(room, room->seats[1].token);
    ConnectionPtr guest = join(room);
    const std::string token = room->seats[2].token;
    actor(room, actorHuman, 2, true);
    lose(guest->id);
    ASSERT_EQ(room->actingSeat, 1);
    BrowserMessage press;
    press.kind = BrowserKind::press;
    press.buttons = 1;
    press.x = 10;
    press.y = 20;
    takeBrowserMessage(host, room->code, press);
    const size_t pressed = input[room->serial].size();
    join(room, token);
    const std::vector<std::string> &sent = input[room->serial];
    EXPECT_TRUE(std::any_of(sent.begin() + static_cast<long>(pressed), sent.end(),
                            [](const std::string &m) { return m[0] == linkRelease; }));
}

TEST_F(Relay, NewcomersWatchDuringAGameAndBeyondTheSeats)
{
    settings.mostWatchers = 2;
    struct Case {
        const char *what;
        bool playing;
        int seatsTakenBefore; // besides the host's
        int seat;
    } cases[] = {
        {"a free seat before a game", false, 0, 2},
        {"during a game", true, 0, 0},
        {"every seat taken", false, 3, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RoomPtr room = makeRoom();
        join(room, room->seats[1].token);
        for (int i = 0; i < c.seatsTakenBefore; ++i)
            join(room);
        actor(room, actorHost, 0, c.playing);
        ConnectionPtr newcomer = join(room);
        EXPECT_EQ(newcomer->seat, c.seat);
        EXPECT_TRUE(newcomer->greeted);
        const OutgoingPtr &welcome = newcomer->queue.front();
        ASSERT_TRUE(isText(welcome, "\"t\":\"welcome\""));
        EXPECT_NE(welcome->data.find("\"seat\":" + std::to_string(c.seat)), std::string::npos);
        if (c.seat == 0) {
            EXPECT_NE(welcome->data.find("\"token\":\"\""), std::string::npos);
        }
    }
}

TEST_F(Relay, AWatchersInputGoesNowhereAndTheWatchersAreFew)
{
    settings.mostWatchers = 2;
    RoomPtr room = makeRoom();
    ConnectionPtr host = join(room, room->seats[1].token);
    actor(room, actorHost, 0, true);
    ConnectionPtr first = join(room), second = join(room), third = join(room);
    EXPECT_EQ(room->watchers, 2);
    EXPECT_TRUE(third->closing);
    EXPECT_EQ(third->queue.back()->closeCode, closeFull);
    const size_t before = input[room->serial].size();
    takeBrowserMessage(first, room->code, key('q'));
    EXPECT_EQ(input[room->serial].size(), before);
    EXPECT_EQ(room->dropped, 0u);
    // A watcher who leaves makes room for another, and the seats are told.
    lose(second->id);
    EXPECT_EQ(room->watchers, 1);
    EXPECT_NE(lastState(host).find("\"watchers\":1"), std::string::npos);
    EXPECT_EQ(join(room)->seat, 0);
    EXPECT_EQ(room->watchers, 2);
}

// The room says how many players its game has, so a seat whose player is
// beyond them knows it watches; the number goes with the game and a number
// out of range is not taken.
TEST_F(Relay, TheNumberOfPlayersEnteredGoesWithTheGame)
{
    RoomPtr room = makeRoom();
    ConnectionPtr host = join(room, room->seats[1].token);
    // Plays the room's side: a message of two bytes, the kind and then the number of players.
    const auto entered = [&](uint8_t count) {
        const uint8_t message[] = {static_cast<uint8_t>(linkEntered), count};
        handleRoomMessage(room, message, sizeof message);
    };
    EXPECT_EQ(lastState(host).find("\"entered\""), std::string::npos);
    entered(3);
    actor(room, actorHuman, 1, true);
    EXPECT_NE(lastState(host).find("\"entered\":3"), std::string::npos);
    // Five is one more than there are seats and 0 is no game at all. Both are refused, and the 3
    // already held stays as it was.
    entered(5);
    entered(0);
    EXPECT_EQ(room->entered, 3);
    // The game ends here, and the number must go with it, or the next game would begin with the
    // count of the last one.
    actor(room, actorHost, 0, false);
    EXPECT_EQ(lastState(host).find("\"entered\""), std::string::npos);
}

TEST_F(Relay, DroppedInputIsToldAFewTimesASecondNotForEachMessage)
{
    RoomPtr room = makeRoom();
    ConnectionPtr host = join(room, room->seats[1].token);
    ConnectionPtr guest = join(room);
    finish(host, 100);
    advance(1s);
    std::vector<OutgoingPtr> written;
    for (int i = 0; i < 100; ++i) {
        takeBrowserMessage(guest, room->code, key('z'));
        advance(1ms);
        finish(host, 100, &written);
    }
    size_t states = std::count_if(written.begin(), written.end(),
                                  [](const OutgoingPtr &m) { return isText(m, "\"t\":\"room\""); });
    EXPECT_LE(states, 2u);
    // The last count comes with the next tick.
    advance(300ms);
    relayTick(shard);
    EXPECT_NE(lastState(host).find("\"dropped\":100"), std::string::npos);
}

TEST_F(Relay, PointerMessagesAreNotEchoedToTheMoverAndDoNotPileUp)
{
    RoomPtr room = makeRoom();
    ConnectionPtr host = join(room, room->seats[1].token);
    ConnectionPtr guest = join(room);
    live(room, host);
    live(room, guest);
    finish(host, 100);
    finish(guest, 100);
    // Builds a pointer message as the room sends it: the kind, x and y as 16-bit numbers, and a
    // last byte of 1.
    auto pointer = [](int x, int y) {
        std::string out(1, static_cast<char>(picturePointer));
        linkPutU16(out, static_cast<unsigned>(x));
        linkPutU16(out, static_cast<unsigned>(y));
        out += '\1';
        return out;
    };
    BrowserMessage move;
    move.kind = BrowserKind::move;
    move.x = 30;
    move.y = 40;
    broadcast(room, pointer(1, 1)); // shown, the first time for both
    takeBrowserMessage(host, room->code, move);
    // Counted after the host's own move and before the room repeats it at (30, 40), so a longer
    // queue can only mean that the echo was sent.
    const size_t hostQueued = host->queue.size();
    broadcast(room, pointer(30, 40));
    EXPECT_EQ(host->queue.size(), hostQueued) << "the mover got its own echo";
    // The guest's socket is busy with the first; the later ones take one
    // place behind it.
    broadcast(room, pointer(31, 41));
    broadcast(room, pointer(32, 42));
    // Four positions were sent and two messages remain: (1, 1), which is being written and cannot
    // be changed, and (32, 42), which took the place of (30, 40) and (31, 41). Only the latest
    // position is worth sending, so a slow seat does not gather old ones.
    ASSERT_EQ(guest->queue.size(), 2u);
    EXPECT_EQ(guest->queue.back()->data, pointer(32, 42));
}

TEST_F(Relay, ARoomIsEmptyFromWhenItsLastWatcherLeaves)
{
    RoomPtr room = makeRoom();
    ConnectionPtr host = join(room, room->seats[1].token);
    actor(room, actorHost, 0, true);
    ConnectionPtr watcher = join(room);
    lose(host->id);
    advance(60s);
    lose(watcher->id);
    EXPECT_EQ(room->emptySince, shard.now());
}

TEST_F(Relay, AnEndedRoomSaysWhyThenClosesEverySeat)
{
    RoomPtr room = makeRoom();
    ConnectionPtr host = join(room, room->seats[1].token);
    ConnectionPtr watcher = join(room);
    // The test marks the room as ended itself before it has the seats told.
    room->ended = true;
    tellEnd(*room, "stopped", 0);
    for (const ConnectionPtr &c : {host, watcher}) {
        std::vector<OutgoingPtr> written;
        finish(c, 100, &written);
        // Guards the look at the last message but one just below.
        ASSERT_GE(written.size(), 2u);
        // The reason is queued ahead of the close, so a browser can show why before its connection
        // goes. Once the close is written, the connection is gone and has left the room.
        EXPECT_TRUE(isText(written[written.size() - 2], "\"t\":\"end\",\"why\":\"stopped\""));
        EXPECT_TRUE(written.back()->close);
        EXPECT_EQ(written.back()->closeCode, closeServerStopped);
        EXPECT_TRUE(c->gone);
    }
    EXPECT_TRUE(room->connections.empty());
}

TEST_F(Relay, AHelloThatNeverComesAndAWriteThatNeverEndsHaveDeadlines)
{
    settings.helloSeconds = 5;
    settings.writeSeconds = 30;
    ConnectionPtr silent = connect();
    RoomPtr room = makeRoom();
    ConnectionPtr host = join(room, room->seats[1].token);
    advance(5s);
    relayTick(shard);
    EXPECT_TRUE(silent->closing);
    EXPECT_FALSE(host->closing);
    ASSERT_TRUE(host->writing);
    advance(30s);
    relayTick(shard);
    EXPECT_TRUE(host->gone);
    EXPECT_TRUE(room->connections.empty());
}

TEST_F(Relay, TheWrongHelloOrTooMuchInputClosesTheConnection)
{
    RoomPtr room = makeRoom();
    struct Case {
        const char *what;
        std::string code;
        std::string token;
        uint16_t closeCode;
    } cases[] = {
        {"no such room", newRoomCode(files.codeKey), "", closeNoRoom},
        {"a token of no seat", room->code, newSecret(), closeRefused},
        {"while the shard stops", room->code, room->seats[1].token, closeServerRestarting},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        shard.stopping = c.closeCode == closeServerRestarting;
        ConnectionPtr connection = connect();
        takeBrowserMessage(connection, c.code, hello(c.token));
        ASSERT_TRUE(connection->closing);
        EXPECT_EQ(connection->queue.back()->closeCode, c.closeCode);
    }
    shard.stopping = false;
    ConnectionPtr fast = join(room, room->seats[1].token);
    for (int i = 0; i < 600 && !fast->closing; ++i)
        takeBrowserMessage(fast, room->code, key('a'));
    ASSERT_TRUE(fast->closing);
    EXPECT_EQ(fast->queue.back()->closeCode, closeTooFast);
}

// The asks for a whole picture on the room's input.
size_t wholeAsks(const std::vector<std::string> &input)
{
    return static_cast<size_t>(std::count_if(input.begin(), input.end(), [](const std::string &m) {
        return !m.empty() && m[0] == linkWhole;
    }));
}

void roomSays(const RoomPtr &room, char kind, uint32_t id, const std::string &picture = "")
{
    std::string message(1, kind);
    linkPutU32(message, id);
    message += picture;
    handleRoomMessage(room, reinterpret_cast<const uint8_t *>(message.data()), message.size());
}

TEST_F(Relay, ThoseWhoComeInAtOnceTakeOneWholePicture)
{
    settings.mostWatchers = 100;
    RoomPtr room = makeRoom();
    ConnectionPtr host = join(room, room->seats[1].token);
    std::vector<ConnectionPtr> comers;
    for (int i = 0; i < 6; ++i)
        comers.push_back(join(room, "", "192.0.2." + std::to_string(i)));
    EXPECT_EQ(wholeAsks(input[room->serial]), 1u);
    // One leaves before the picture comes; the others take it as the host
    // does, and are live at its end.
    lose(comers[0]->id);
    const std::string frame = std::string(1, pictureFrame) + "whole";
    roomSays(room, linkTargeted, host->id, frame);
    // One that comes in while the picture is on its way waits for the next.
    ConnectionPtr late = join(room, "", "192.0.2.99");
    roomSays(room, linkLive, host->id);
    for (const ConnectionPtr &c : comers) {
        if (c == comers[0]) continue;
        EXPECT_TRUE(c->live);
        EXPECT_TRUE(std::any_of(c->queue.begin(), c->queue.end(),
                                [&](const OutgoingPtr &m) { return m->data == frame; }));
    }
    EXPECT_TRUE(host->live);
    EXPECT_FALSE(late->live);
    EXPECT_EQ(wholeAsks(input[room->serial]), 2u);
    EXPECT_EQ(input[room->serial].back(), [&] {
        std::string ask(1, linkWhole);
        linkPutU32(ask, late->id);
        return ask;
    }());
    // An ask the busy process never began is made again.
    advance(6s);
    relayTick(shard);
    EXPECT_EQ(wholeAsks(input[room->serial]), 3u);
    roomSays(room, linkLive, late->id);
    EXPECT_TRUE(late->live);
    EXPECT_EQ(room->wholeFor, 0u);
}

TEST_F(Relay, HellosAreLimitedForEachAddressAndForTheRoom)
{
    settings.mostWatchers = 1000;
    auto refused = [](const ConnectionPtr &c) {
        return c->closing && c->queue.back()->closeCode == closeTooFast;
    };
    // One address that joins and leaves as fast as it can, and one IPv6
    // host that takes a new address of its /64 each time.
    const std::function<std::string(int)> flooders[] = {
        [](int) { return std::string("198.51.100.1"); },
        [](int i) { return "2001:db8::" + std::to_string(i + 1); },
    };
    for (const auto &address : flooders) {
        RoomPtr room = makeRoom();
        int taken = 0;
        for (int i = 0; i < 100; ++i) {
            ConnectionPtr c = join(room, "", address(i));
            if (refused(c)) break;
            taken += 1;
            lose(c->id);
        }
        EXPECT_EQ(taken, static_cast<int>(addressHelloBurst)) << address(0);
        advance(1s);
        for (int i = 0; i < 2; ++i)
            EXPECT_FALSE(refused(join(room, "", address(200 + i))));
        EXPECT_TRUE(refused(join(room, "", address(300))));
        // Another address is not held up by it.
        EXPECT_FALSE(refused(join(room, "", "192.0.2.200")));
    }
    // Many addresses: the room takes its burst of newcomers, then no more,
    // but the host comes back with its token.
    RoomPtr room = makeRoom();
    int taken = 0;
    for (int i = 0; i < 100; ++i) {
        ConnectionPtr c = join(room, "", "203.0.113." + std::to_string(i));
        if (refused(c)) break;
        taken += 1;
        lose(c->id);
    }
    EXPECT_EQ(taken, static_cast<int>(settings.roomHellosPerSecond * roomHelloBurstSeconds));
    EXPECT_FALSE(refused(join(room, room->seats[1].token, "192.0.2.1")));
}

TEST_F(Relay, MotionHeldBackByAStalledNetworkKeepsTheSeatButAFloodDoesNot)
{
    RoomPtr room = makeRoom();
    BrowserMessage move;
    move.kind = BrowserKind::move;
    BrowserMessage ping;
    ping.kind = BrowserKind::ping;
    struct Case {
        const char *what;
        BrowserMessage message;
        int count;      // sent in one burst after ten quiet seconds
        bool staysOpen; // the seat is kept
    } cases[] = {
        // A hand moving 60 times a second through a 10 s stall.
        {"the moves of a stall", move, 600, true},
        {"the moves and pings of a 30 s stall at the rate", move, 7400, true},
        {"a flood of moves", move, 20000, false},
        {"a flood of pings", ping, 20000, false},
        // Keys and clicks keep the short burst: a backlog of them is no
        // hand's.
        {"a flood of keys", key('a'), 600, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ConnectionPtr host = join(room, room->seats[1].token);
        advance(10s);
        for (int i = 0; i < c.count && !host->closing; ++i)
            takeBrowserMessage(host, room->code, c.message);
        EXPECT_EQ(!host->closing, c.staysOpen);
        if (host->closing) {
            EXPECT_EQ(host->queue.back()->closeCode, closeTooFast);
        }
        lose(host->id);
    }
    // The rate itself is kept up for as long as the hand moves.
    ConnectionPtr host = join(room, room->seats[1].token);
    move.x = 5;
    for (int i = 0; i < 250 * 60 && !host->closing; ++i) {
        advance(4ms);
        takeBrowserMessage(host, room->code, move);
    }
    EXPECT_FALSE(host->closing);
}

// The room's input as it reaches the process, one word a message: "M x y",
// "D buttons x y", "U buttons x y", "K code".
std::vector<std::string> inputWords(const std::vector<std::string> &messages)
{
    std::vector<std::string> out;
    for (const std::string &m : messages) {
        const auto *at = reinterpret_cast<const uint8_t *>(m.data());
        if (m[0] == linkMove && m.size() == 5)
            out.push_back("M " + std::to_string(linkU16(at + 1)) + " " +
                          std::to_string(linkU16(at + 3)));
        else if ((m[0] == linkPress || m[0] == linkRelease) && m.size() == 6)
            out.push_back(std::string(1, m[0]) + " " + std::to_string(at[1]) + " " +
                          std::to_string(linkU16(at + 2)) + " " + std::to_string(linkU16(at + 4)));
        else if (m[0] == linkKey && m.size() == 3)
            out.push_back("K " + std::to_string(at[1]));
        else
            out.push_back(std::string(1, m[0]) + "?");
    }
    return out;
}

// A room that has not drawn the last move cannot show a newer one: moves
// that come meanwhile wait at the server, the newest in place of the
// others, until the room draws; any other input goes at once, after the
// move held.
TEST_F(Relay, MovesWaitWhileTheRoomDrawsTheLastAndAClickFollowsTheNewest)
{
    RoomPtr room = makeRoom();
    ConnectionPtr host = join(room, room->seats[1].token);
    std::vector<std::string> &toRoom = input[room->serial];
    auto move = [&](int x, int y) {
        BrowserMessage m;
        m.kind = BrowserKind::move;
        m.x = x;
        m.y = y;
        takeBrowserMessage(host, room->code, m);
    };
    auto press = [&](BrowserKind kind, int x, int y) {
        BrowserMessage m;
        m.kind = kind;
        m.buttons = 1;
        m.x = x;
        m.y = y;
        takeBrowserMessage(host, room->code, m);
    };
    auto framed = [&](int x) {
        std::string pointer(1, static_cast<char>(picturePointer));
        linkPutU16(pointer, static_cast<unsigned>(x));
        linkPutU16(pointer, 10u);
        pointer += '\1';
        broadcast(room, pointer);
    };
    using Words = std::vector<std::string>;

    // A burst while the room draws the first: the first goes at once, the
    // others wait, and a click comes after the newest place.
    toRoom.clear();
    for (int x = 100; x <= 110; ++x) {
        move(x, 10);
        advance(1ms);
    }
    EXPECT_EQ(inputWords(toRoom), Words{"M 100 10"}) << "a move woke a room that was drawing";
    press(BrowserKind::press, 110, 10);
    press(BrowserKind::release, 110, 10);
    EXPECT_EQ(inputWords(toRoom), (Words{"M 100 10", "M 110 10", "D 1 110 10", "U 1 110 10"}));

    // The move held goes when the room has drawn.
    advance(20ms);
    toRoom.clear();
    move(120, 10);
    advance(1ms);
    move(121, 10);
    move(122, 10);
    EXPECT_EQ(inputWords(toRoom), Words{"M 120 10"});
    advance(2ms);
    framed(120);
    EXPECT_EQ(inputWords(toRoom), (Words{"M 120 10", "M 122 10"}));

    // A room that draws nothing for a move (its pointer hidden) is handed
    // one a frame interval.
    advance(20ms);
    toRoom.clear();
    for (int i = 0; i < 8; ++i) {
        move(130 + i, 10);
        advance(4ms);
        heldMoveDue(*room);
    }
    EXPECT_EQ(inputWords(toRoom), (Words{"M 130 10", "M 133 10", "M 137 10"}));

    // Keys are never put together, nor put off by a move held.
    advance(20ms);
    toRoom.clear();
    move(140, 10);
    move(141, 10);
    for (int code : {'a', 'b', 'a', 'a'})
        takeBrowserMessage(host, room->code, key(code));
    EXPECT_EQ(inputWords(toRoom), (Words{"M 140 10", "M 141 10", "K 97", "K 98", "K 97", "K 97"}));

    // A hand at a display's 60 frames a second into a room that draws each
    // within a few milliseconds, or twice as fast: every move goes at once.
    for (auto beat : {16667us, 8333us}) {
        advance(100ms);
        toRoom.clear();
        for (int i = 0; i < 60; ++i) {
            move(200 + i, 10);
            *shard.fixedNow += 3ms;
            framed(200 + i);
            *shard.fixedNow += beat - 3ms;
        }
        EXPECT_EQ(toRoom.size(), 60u);
    }
}

TEST_F(Relay, APingIsAnsweredOnlyOnceTheConnectionHasSaidHello)
{
    RoomPtr room = makeRoom();
    BrowserMessage ping;
    ping.kind = BrowserKind::ping;
    ConnectionPtr early = connect();
    takeBrowserMessage(early, room->code, ping);
    ASSERT_TRUE(early->closing);
    EXPECT_EQ(early->queue.back()->closeCode, closeMalformed);
    // A watcher's link is kept alive as a seat's is.
    ConnectionPtr host = join(room, room->seats[1].token);
    room->playing = true;
    ConnectionPtr watcher = join(room);
    ASSERT_EQ(watcher->seat, 0);
    for (const ConnectionPtr &connection : {host, watcher}) {
        input[room->serial].clear();
        takeBrowserMessage(connection, room->code, ping);
        ASSERT_FALSE(connection->queue.empty());
        const OutgoingPtr &pong = connection->queue.back();
        EXPECT_TRUE(pong->binary);
        EXPECT_EQ(pong->data, std::string(1, static_cast<char>(pongMessage)));
        EXPECT_TRUE(input[room->serial].empty()) << "a ping went on to the room";
    }
}

// What players feel first when the machine is past what it carries is the
// rooms answering their moves late: new rooms are refused from then on,
// and taken again once the answers are quick.
TEST_F(Relay, NewRoomsAreRefusedWhileTheRoomsAnswerMovesLate)
{
    settings.mostAnswerMilliseconds = 8;
    RoomPtr room = makeRoom();
    ConnectionPtr host = join(room, room->seats[1].token);
    live(room, host);
    BrowserMessage move;
    move.kind = BrowserKind::move;
    auto pointer = [](int x) {
        std::string out(1, static_cast<char>(picturePointer));
        linkPutU16(out, static_cast<unsigned>(x));
        linkPutU16(out, 10u);
        out += '\1';
        return out;
    };
    // A second of 50 moves, `late` of them answered after 40 ms, the
    // others after 2 ms.
    auto second = [&](int late) {
        for (int i = 0; i < 50; ++i) {
            move.x = i;
            move.y = 10;
            takeBrowserMessage(host, room->code, move);
            advance(i < late ? 40ms : 2ms);
            broadcast(room, pointer(i));
            advance(i < late ? -20ms : 18ms);
            finish(host, 10);
        }
        relayTick(shard);
    };
    struct Step {
        const char *what;
        int late;
        std::string why;
    } steps[] = {
        {"quick answers", 0, ""},
        {"one in fifty late is more than one in a hundred", 1, "behind"},
        {"a quick second after: the figure halves, to 20 ms", 0, "behind"},
        {"and to 10 ms", 0, "behind"},
        {"quick again", 0, ""},
        {"all of them late", 50, "behind"},
    };
    relayTick(shard); // the shard's seconds begin with the first of these
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        second(step.late);
        EXPECT_EQ(roomRefusal(*registry, settings, "127.0.0.2"), step.why);
    }
    for (int i = 0; i < 4; ++i)
        second(0);
    // A move the room never answers (its pointer hidden) is never timed
    // from: the next answer counts from the move it answers.
    takeBrowserMessage(host, room->code, move);
    advance(5s);
    second(0);
    second(0);
    EXPECT_EQ(roomRefusal(*registry, settings, "127.0.0.2"), "");
}

// A shard that needs its processor nearly all the time (running, or ready
// and waiting for one while the machine's processors are taken) reads its
// sockets late, where nothing times it: it takes no new rooms until it has
// time to spare again. One that hardly runs carries too few rooms for its
// waits to be its own.
TEST_F(Relay, NewRoomsAreRefusedWhileTheShardNeedsItsProcessorNearlyAllTheTime)
{
    ThreadTimes times;
    ASSERT_TRUE(readThreadTimes("2300000 4500000 17\n", times));
    EXPECT_EQ(times.ranNs, 2300000u);
    EXPECT_EQ(times.waitedNs, 4500000u);
    EXPECT_FALSE(readThreadTimes("", times));
    times = ThreadTimes{};
    takeShardTimes(shard, times); // the first second begins
    struct Second {
        const char *what;
        int ranMs, waitedMs;
        std::string why;
    } seconds[] = {
        {"a quiet shard", 100, 20, ""},
        {"busy, with time to spare", 400, 200, ""},
        {"running or waiting nine tenths of the second", 400, 500, "behind"},
        {"a quiet second after: the figure halves, to 45 %", 100, 50, ""},
        {"running a little, waiting the rest", 150, 800, "behind"},
        // Its waits are then the machine's other work, not its rooms'.
        {"waiting while it hardly runs", 20, 900, ""},
        {"and running more again", 200, 700, "behind"},
    };
    for (const Second &second : seconds) {
        SCOPED_TRACE(second.what);
        advance(1s);
        times.ranNs += static_cast<uint64_t>(second.ranMs) * 1000000;
        times.waitedNs += static_cast<uint64_t>(second.waitedMs) * 1000000;
        takeShardTimes(shard, times);
        EXPECT_EQ(roomRefusal(*registry, settings, "127.0.0.2"), second.why);
    }
    // Less than a second says nothing yet.
    advance(500ms);
    times.ranNs += 10000000;
    takeShardTimes(shard, times);
    EXPECT_EQ(roomRefusal(*registry, settings, "127.0.0.2"), "behind");
    advance(600ms);
    takeShardTimes(shard, times);
    EXPECT_EQ(roomRefusal(*registry, settings, "127.0.0.2"), "");
}

TEST(RoomCodes, OnlyCodesIssuedUnderTheKeyAreTaken)
{
    const std::string key(32, 'a'), other(32, 'b');
    const std::string code = newRoomCode(key);
    ASSERT_TRUE(isSecret(code));
    EXPECT_TRUE(issuedRoomCode(key, code));
    // Two codes made under one key must differ, or two rooms could get the same one.
    EXPECT_NE(newRoomCode(key), code);
    std::string flipped = code;
    // Swapping between 0 and 1 is sure to change the character and still leaves one that a code
    // may contain, so the refusal comes from the check and not from the form. The character at 31
    // belongs to the check, the one at 0 to the nonce.
    flipped[31] = flipped[31] == '0' ? '1' : '0';
    std::string nonceFlipped = code;
    nonceFlipped[0] = nonceFlipped[0] == '0' ? '1' : '0';
    for (const auto &[what, key2, code2] :
         {std::tuple{"another key", other, code}, std::tuple{"a changed check", key, flipped},
          std::tuple{"a changed nonce", key, nonceFlipped},
          std::tuple{"no key", std::string(), code},
          std::tuple{"a random code", key, newSecret()}}) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(issuedRoomCode(key2, code2));
    }
}

} // namespace

namespace
{

TEST(Proxies, OnlyTheLastEntryOfTheForwardedValueCountsAndNothingElseIsAnAddress)
{
    const std::pair<std::string_view, std::string> cases[] = {
        {"203.0.113.7", "203.0.113.7"},
        {"127.0.0.9, 203.0.113.7", "203.0.113.7"}, // what a client claimed comes first
        {"127.0.0.9,203.0.113.7 \t", "203.0.113.7"},
        {" 2001:db8::1", "2001:db8::1"},
        {"203.0.113.7,", ""}, // an empty last entry
        {"203.0.113.7, ", ""},
        {"", ""},
        {" ", ""},
        {"unknown", ""},
        {"203.0.113.7:80", ""},
    };
    for (const auto &[value, address] : cases)
        EXPECT_EQ(forwardedAddress(value), address) << "\"" << value << "\"";
}

TEST(Limits, AnIPv6AddressIsLimitedByItsSlash64)
{
    const std::pair<std::string, std::string> cases[] = {
        {"127.0.0.1", "127.0.0.1"},
        {"203.0.113.7", "203.0.113.7"},
        {"::ffff:203.0.113.7", "203.0.113.7"}, // an IPv4 client of a dual socket
        {"2001:db8:1:2:aaaa::1", "2001:db8:1:2::/64"},
        {"2001:db8:1:2:ffff:ffff:ffff:ffff", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
        {"::1", "::/64"},
    };
    for (const auto &[address, key] : cases)
        EXPECT_EQ(limitKey(address), key) << address;
}

TEST(Limits, ConnectionsAreCountedByKeyAndBehindAProxyByClient)
{
    RelayFixture f;
    f.settings.mostPerAddress = 2;
    f.settings.proxies = {"127.0.0.5"};
    std::vector<ConnectionSlotPtr> held;
    struct Case {
        const char *address;
        bool taken;
    } direct[] = {
        {"2001:db8:1:2::1", true},
        {"2001:db8:1:2::2", true},
        {"2001:db8:1:2:dead:beef:0:1", false}, // the same /64
        {"2001:db8:1:3::1", true},             // the next one
        {"127.0.0.5", true},                   // the proxy is not limited
        {"127.0.0.5", true},
        {"127.0.0.5", true},
    };
    for (const Case &c : direct) {
        ConnectionSlotPtr slot = takeConnectionSlot(f.listener, c.address);
        EXPECT_EQ(slot != nullptr, c.taken) << c.address;
        if (slot) held.push_back(slot);
    }
    // The clients a proxy carries: each as many as an address may have, and
    // none of the proxy's own or a direct connection's slots.
    for (const char *client : {"203.0.113.7", "203.0.113.7", "2001:db8:1:2::9"}) {
        ConnectionSlotPtr slot = takeClientSlot(f.listener, client);
        ASSERT_TRUE(slot) << client;
        held.push_back(slot);
    }
    EXPECT_FALSE(takeClientSlot(f.listener, "203.0.113.7"));
    EXPECT_TRUE(takeClientSlot(f.listener, "203.0.113.8"));
    EXPECT_EQ(f.registry->openConnections, 6u) << "a client's slot is no connection";
    held.clear();
    EXPECT_TRUE(f.registry->openByAddress.empty());
    EXPECT_EQ(f.registry->openConnections, 0u);
}

TEST(NewRooms, AreRefusedWhenFullBehindOrTooManyFromOneAddress)
{
    struct Case {
        const char *what;
        size_t open;         // rooms open, all made by 127.0.0.1 (by 2001:db8::N)
        double lag;          // the loop's lag, ms
        const char *address; // who asks
        std::string why;
    } cases[] = {
        {"room to spare", 2, 0, "127.0.0.1", ""},
        {"the shard full", 4, 0, "127.0.0.2", "full"},
        {"the relay behind", 1, 400, "127.0.0.2", "behind"},
        {"the address has its rooms", 3, 0, "127.0.0.1", "address"},
        {"another address beside it", 3, 0, "127.0.0.2", ""},
        {"the same IPv6 /64", 3, 0, "2001:db8::9", "address"},
        {"another IPv6 /64", 3, 0, "2001:db8:0:1::1", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RelayFixture f;
        f.settings.mostRooms = 4;
        f.settings.mostRoomsPerAddress = 3;
        f.settings.mostLagMilliseconds = 250;
        f.shard.lagMilliseconds = c.lag;
        const bool v6 = std::string(c.address).find(':') != std::string::npos;
        for (size_t i = 0; i < c.open; ++i)
            f.makeRoom()->maker = v6 ? "2001:db8::" + std::to_string(i + 1) : "127.0.0.1";
        EXPECT_EQ(roomRefusal(*f.registry, f.settings, c.address), c.why);
    }
}

// Rooms asked for from several threads at once: a room's checks and its
// listing are one step, so the rooms never pass the limit, no serial is
// given twice and a code listed is not made again.
TEST(NewRooms, AreCheckedAndListedInOneStep)
{
    RelayFixture f;
    f.settings.mostRooms = 50;
    f.settings.mostRoomsPerAddress = 1000;
    constexpr int threadCount = 8, tries = 40;
    std::vector<std::string> codes;
    for (int i = 0; i < threadCount * tries; ++i)
        codes.push_back(newRoomCode(f.files.codeKey));
    std::mutex madeMutex;
    std::vector<RoomPtr> made;
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < tries; ++i) {
                RoomPtr room;
                const std::string &code = codes[static_cast<size_t>(t * tries + i)];
                if (!listNewRoom(*f.registry, f.settings, code, "127.0.0.1", room).empty())
                    continue;
                std::lock_guard lock(madeMutex);
                made.push_back(room);
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    ASSERT_EQ(made.size(), 50u);
    EXPECT_EQ(f.registry->rooms.size(), 50u);
    std::set<int> serials;
    for (const RoomPtr &room : made) {
        EXPECT_EQ(&room->shard, &f.shard);
        EXPECT_EQ(room->maker, "127.0.0.1");
        serials.insert(room->serial);
    }
    EXPECT_EQ(serials.size(), 50u);
    RoomPtr again;
    const std::string code = made.front()->code;
    f.settings.mostRooms = 100;
    EXPECT_EQ(listNewRoom(*f.registry, f.settings, code, "127.0.0.2", again), "exists");
    EXPECT_FALSE(again);
    unlistRoom(*f.registry, made.front());
    EXPECT_EQ(listNewRoom(*f.registry, f.settings, code, "127.0.0.2", again), "");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->serial, 51);
    f.registry->rooms.clear();
}

// Rooms go to the shard with the fewest of them, passing over a shard whose
// loop lags; when every shard lags, none is made.
TEST(NewRooms, GoToTheLeastLoadedShardWhoseLoopKeepsUp)
{
    RelayFixture f;
    Registry &registry = *f.registry;
    Shard second{f.settings, f.files, f.registry}, third{f.settings, f.files, f.registry};
    registry.shards = {&f.shard, &second, &third};
    auto shardOfNext = [&] { return roomShard(registry); };
    f.makeRoom();
    f.makeRoom();
    registry.rooms[f.makeRoom()->code].shard = &second;
    EXPECT_EQ(shardOfNext(), &third);
    registry.rooms[f.makeRoom()->code].shard = &third;
    EXPECT_EQ(shardOfNext(), &second) << "the first of the least loaded";
    second.lagMilliseconds = 400;
    EXPECT_EQ(shardOfNext(), &third);
    third.lagMilliseconds = 400;
    EXPECT_EQ(shardOfNext(), &f.shard) << "the one that keeps up, though it has the most";
    f.shard.lagMilliseconds = 400;
    EXPECT_EQ(shardOfNext(), nullptr);
    EXPECT_EQ(roomRefusal(*f.registry, f.settings, "127.0.0.9"), "behind");
}

} // namespace
