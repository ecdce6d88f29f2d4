// SPDX-License-Identifier: GPL-3.0-or-later
// The room backend: the whole program for players in browsers, through the
// server that started this process. The picture goes out as the rectangles
// that changed since the last frame, compressed, at most a frame at a time;
// input comes in on the link. The common pacing (platform/pacing.h) decides
// the waits and the frames' times, as for the SDL backend; the room waits on
// the link's descriptor where that one waits on its event queue: anything
// that arrives ends a wait at once.
#include "platform/room/room_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/backend.h"
#include "platform/console_model.h"
#include "platform/files.h"
#include "platform/pacing.h"
#include "platform/room/link.h"
#include "platform/system.h"

namespace
{

// What a server is told the room runs, on every link.
constexpr const char *roomProgramVersion = KORVELIN_ROOM_VERSION;

// More separate changed bands than this go out as one rectangle.
constexpr size_t mostBands = 16;

struct Display {
    bool open = false;
    // What the browsers were last sent: the picture, the entries' colours,
    // the pointer, the console, the screen shown.
    std::vector<uint8_t> shownPixels = std::vector<uint8_t>(screenWidth * screenHeight, 0);
    uint32_t shownColours[16] = {};
    uint64_t shownChanges = ~uint64_t{0};
    bool shownPointer = false;
    int shownX = -1, shownY = -1;
    bool shownOpen = false;
    std::string shownConsole;
    bool consoleChanged = false;
    int tone = 0;
    // The keys offered, as their message: none at first.
    std::string keys{static_cast<char>(pictureKeys), '\0', '\0'};
    std::string shownKeys = keys;
    uint8_t nameNumber = 0;
    std::vector<PictureRect> bands;
};
Display display;

// The link to the server that holds the room; -1 while none does.
int roomLink = -1;
// Where the next server finds the room (-1: nowhere, the room ends with its
// server, as a room started by hand does).
int linkListener = -1;
// A new server is looked for at a read when the last wait saw the listener
// ready, while the room has no link, or once every listenerCheckUs of reads
// (a delay sleeps without a wait); not with a call at every read.
bool serverWaiting = false;
uint64_t listenerCheckedUs = 0;
constexpr uint64_t listenerCheckUs = 20000;
// Since when no server has held the room, and how long it waits for one.
uint64_t linkLostUs = 0;
uint64_t serverlessIdleUs = 300000000;
// Who may act and how many players the game has, as last told: a new
// server is told them again.
std::string lastActor;
std::string lastEntered;
// Told to end (the server ends a room nobody sits in, or the machine
// stops): the room ends at its next look at the link or wait for input,
// never in the middle of a file.
volatile sig_atomic_t endAsked = 0;

void askEnd(int)
{
    endAsked = 1;
}

// ---- The link ------------------------------------------------------------------

[[noreturn]] void endNow()
{
    std::fflush(nullptr);
    _exit(0);
}

// Ends the room when it was told to, or when no server came back for its
// idle time.
void endIfDue()
{
    if (endAsked) endNow();
    if (roomLink < 0 && linkLostUs != 0 && roomMicroseconds() - linkLostUs >= serverlessIdleUs)
        endNow();
}

// The server has gone: the game goes on where it is, for the next server.
// A button held from before goes up, so that no click is held on through
// the time without a server.
void loseLink()
{
    close(roomLink);
    roomLink = -1;
    linkLostUs = roomMicroseconds();
    if (linkListener < 0) endNow();
    if (input.buttons != 0) inputButtonsReleased(input.buttons);
}

void sendToLink(const std::string &message)
{
    if (roomLink < 0) return;
    while (send(roomLink, message.data(), message.size(), MSG_NOSIGNAL) < 0) {
        if (errno != EINTR) return loseLink();
        endIfDue();
    }
}

// A server connected: it becomes the room's link (a server that is still
// linked has stopped answering, or it could not have been replaced on its
// port), and hears first what the room speaks and who may act.
void takeNewLink()
{
    int link = accept4(linkListener, nullptr, nullptr, SOCK_CLOEXEC);
    if (link < 0) return;
    if (roomLink >= 0) close(roomLink);
    roomLink = link;
    linkLostUs = 0;
    sizeLinkBuffers(link);
    sendToLink(std::string{linkHello, static_cast<char>(roomLinkVersion)} + roomProgramVersion);
    if (!lastEntered.empty()) sendToLink(lastEntered);
    if (!lastActor.empty()) sendToLink(lastActor);
}

void broadcast(const std::string &message)
{
    sendToLink(std::string(1, linkBroadcast) + message);
}

void sendTargeted(uint32_t connection, const std::string &message)
{
    std::string out(1, linkTargeted);
    linkPutU32(out, connection);
    sendToLink(out + message);
}

// ---- The picture messages ------------------------------------------------------

std::string compressed(const std::string &raw)
{
    uLongf size = compressBound(raw.size());
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size,
                  reinterpret_cast<const Bytef *>(raw.data()), raw.size(), 3) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

// A frame of the rectangles, their pixels taken from rows of 640 bytes.
std::string frameMessage(const std::vector<PictureRect> &rects, const uint8_t *pixels)
{
    std::string raw;
    for (const PictureRect &r : rects) {
        linkPutU16(raw, r.x0);
        linkPutU16(raw, r.y0);
        linkPutU16(raw, r.x1 - r.x0);
        linkPutU16(raw, r.y1 - r.y0);
        for (int y = r.y0; y < r.y1; ++y)
            raw.append(reinterpret_cast<const char *>(pixels + y * screenWidth + r.x0),
                       r.x1 - r.x0);
    }
    return std::string(1, static_cast<char>(pictureFrame)) + compressed(raw);
}

std::string paletteMessage(const uint32_t colours[16])
{
    std::string out(1, static_cast<char>(picturePalette));
    for (int entry = 0; entry < 16; ++entry) {
        out += static_cast<char>((colours[entry] >> 16) & 0xFF);
        out += static_cast<char>((colours[entry] >> 8) & 0xFF);
        out += static_cast<char>(colours[entry] & 0xFF);
    }
    return out;
}

std::string pointerMessage(int x, int y, bool shown)
{
    std::string out(1, static_cast<char>(picturePointer));
    linkPutU16(out, x);
    linkPutU16(out, y);
    out += static_cast<char>(shown ? 1 : 0);
    return out;
}

std::string toneMessage(int frequency)
{
    std::string out(1, static_cast<char>(pictureTone));
    linkPutU16(out, static_cast<unsigned>(std::clamp(frequency, 0, 65535)));
    return out;
}

std::string displayMessage(bool open)
{
    return {static_cast<char>(pictureDisplay), static_cast<char>(open ? 1 : 0)};
}

std::string keysMessage(const std::string &letters, int typingLength, uint8_t nameNumber)
{
    std::string out(1, static_cast<char>(pictureKeys));
    out += static_cast<char>(std::clamp(typingLength, 0, 255));
    out += static_cast<char>(nameNumber);
    out.append(letters);
    return out;
}

// The console's rows as text, without trailing blanks or blank rows.
std::string consoleText()
{
    std::string text;
    size_t kept = 0;
    for (int row = 1; row <= consoleRows; ++row) {
        const int end = consoleRowLength(row);
        for (int column = 1; column <= end; ++column)
            appendConsoleChar(text, consoleModel.chars[row][column]);
        text += '\n';
        if (end > 0) kept = text.size();
    }
    text.resize(kept);
    return text;
}

// ---- Frames ----------------------------------------------------------------------

bool pointerShown()
{
    return display.open && input.visibility == 0;
}

bool pictureStale()
{
    if (display.open != display.shownOpen || display.consoleChanged) return true;
    if (display.open && surface.changes != display.shownChanges) return true;
    if (pointerShown() != display.shownPointer || display.keys != display.shownKeys) return true;
    return pointerShown() && (input.x != display.shownX || input.y != display.shownY);
}

// What changed goes to the seats; false when nothing had changed.
bool sendFrame()
{
    bool sent = false;
    if (display.open != display.shownOpen) {
        broadcast(displayMessage(display.open));
        sent = true;
        display.shownOpen = display.open;
    }
    if (display.open) {
        uint32_t colours[16];
        surfaceEntryColours(colours);
        if (std::memcmp(colours, display.shownColours, sizeof colours) != 0) {
            broadcast(paletteMessage(colours));
            sent = true;
            std::memcpy(display.shownColours, colours, sizeof colours);
        }
        surfaceChangedBands(display.shownPixels.data(), display.bands, mostBands);
        if (!display.bands.empty()) {
            for (int y = 0; y < screenHeight; ++y)
                std::memcpy(&display.shownPixels[static_cast<size_t>(y) * screenWidth],
                            surface.pixels[y], screenWidth);
            broadcast(frameMessage(display.bands, display.shownPixels.data()));
            sent = true;
        }
        display.shownChanges = surface.changes;
    }
    bool shown = pointerShown();
    if (shown != display.shownPointer ||
        (shown && (input.x != display.shownX || input.y != display.shownY))) {
        broadcast(pointerMessage(input.x, input.y, shown));
        sent = true;
        display.shownPointer = shown;
        display.shownX = input.x;
        display.shownY = input.y;
    }
    if (display.keys != display.shownKeys) {
        broadcast(display.keys);
        sent = true;
        display.shownKeys = display.keys;
    }
    if (display.consoleChanged) {
        display.consoleChanged = false;
        std::string text = consoleText();
        if (text != display.shownConsole) {
            display.shownConsole = text;
            broadcast(std::string(1, static_cast<char>(pictureConsole)) + text);
            sent = true;
        }
    }
    return sent;
}

// A frame now, outside the pacing's times (a display opened or closed, the
// program's end): the next is due a frame after it.
void sendFrameNow()
{
    sendFrame();
    pacingPresented();
}

// What a browser that comes in needs: everything as it was last sent, so
// that the broadcasts after it apply to what it shows.
void sendWhole(uint32_t connection)
{
    sendTargeted(connection, paletteMessage(display.shownColours));
    sendTargeted(connection, frameMessage({PictureRect{0, 0, screenWidth, screenHeight}},
                                          display.shownPixels.data()));
    sendTargeted(connection,
                 pointerMessage(display.shownX < 0 ? 0 : display.shownX,
                                display.shownY < 0 ? 0 : display.shownY, display.shownPointer));
    sendTargeted(connection,
                 std::string(1, static_cast<char>(pictureConsole)) + display.shownConsole);
    sendTargeted(connection, displayMessage(display.shownOpen));
    sendTargeted(connection, toneMessage(display.tone));
    sendTargeted(connection, display.shownKeys);
    std::string live(1, linkLive);
    linkPutU32(live, connection);
    sendToLink(live);
}

// ---- Input -------------------------------------------------------------------------

void setPointer(const uint8_t *at)
{
    input.x = std::clamp(static_cast<int>(linkU16(at)), 0, screenWidth - 1);
    input.y = std::clamp(static_cast<int>(linkU16(at + 2)), 0, screenHeight - 1);
}

// One message from the server; the server has checked it, but a short one
// is still ignored rather than read past its end.
void handleMessage(const uint8_t *message, size_t size)
{
    if (size == 0) return;
    switch (message[0]) {
    case linkKey:
        if (size < 3) return;
        pacingInputArrived();
        if (message[1] != 0 || message[2] == 0)
            inputPushKey(message[1]);
        else
            inputPushExtendedKey(message[2]);
        return;
    case linkMove:
        if (size < 5) return;
        return setPointer(message + 1);
    case linkPress:
    case linkRelease:
        if (size < 6) return;
        setPointer(message + 2);
        pacingInputArrived();
        if (message[0] == linkPress)
            inputButtonsPressed(message[1] & 7);
        else
            inputButtonsReleased(message[1] & 7);
        return;
    case linkWhole:
        if (size < 5) return;
        return sendWhole(linkU32(message + 1));
    default: return;
    }
}

// Takes a new server and every message waiting on the link; true when
// there was one.
bool takeMessages()
{
    endIfDue();
    if (linkListener >= 0) {
        const uint64_t at = roomMicroseconds();
        if (serverWaiting || roomLink < 0 || at - listenerCheckedUs >= listenerCheckUs) {
            serverWaiting = false;
            listenerCheckedUs = at;
            takeNewLink();
        }
    }
    if (roomLink < 0) return false;
    // Every message waiting is taken with one call, a batch at a time: a
    // hand's move wakes the room alone, and the call that would only find
    // the link empty is not made when a batch was not full. Each has room
    // for the longest message the server sends; a longer one, which it
    // never sends, is cut by the kernel, told by its flag, and dropped.
    constexpr unsigned batch = 16;
    uint8_t buffers[batch][roomLinkLargestIn + 1];
    iovec parts[batch];
    mmsghdr messages[batch];
    bool any = false;
    while (roomLink >= 0) {
        for (unsigned i = 0; i < batch; ++i) {
            parts[i] = iovec{buffers[i], sizeof buffers[i]};
            messages[i] = mmsghdr{};
            messages[i].msg_hdr.msg_iov = &parts[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
        const int got = recvmmsg(roomLink, messages, batch, MSG_DONTWAIT, nullptr);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return any;
        if (got <= 0) {
            loseLink();
            break;
        }
        for (int i = 0; i < got && roomLink >= 0; ++i) {
            // An empty message is the server's end of the link.
            if (messages[i].msg_len == 0) {
                loseLink();
                break;
            }
            if ((messages[i].msg_hdr.msg_flags & MSG_TRUNC) == 0)
                handleMessage(buffers[i], messages[i].msg_len);
            any = true;
        }
        if (static_cast<unsigned>(got) < batch) return any;
    }
    return any;
}

// Sleeps until the link or a new server has something, a signal comes, or
// the time is up; true unless the time ran out. A signal (the end request)
// ends the wait too, so that the messages are taken, and the request seen,
// at once.
bool waitForLink(int ms)
{
    pollfd wanted[2];
    nfds_t count = 0;
    if (roomLink >= 0) wanted[count++] = pollfd{roomLink, POLLIN, 0};
    if (linkListener >= 0) wanted[count++] = pollfd{linkListener, POLLIN, 0};
    if (count == 0) {
        timespec pause{ms / 1000, (ms % 1000) * 1000000L};
        return nanosleep(&pause, nullptr) != 0;
    }
    const int ready = poll(wanted, count, ms);
    if (ready > 0 && linkListener >= 0 && (wanted[count - 1].revents & POLLIN) != 0)
        serverWaiting = true;
    return ready != 0;
}

// ---- The pacing's primitives ---------------------------------------------------

bool waitForInput(int ms, bool)
{
    return waitForLink(ms);
}

void takeInput()
{
    takeMessages();
}

// Looked at on every read, so that a tight polling loop that waits on
// nothing still ends when it should.
void readBegins(ReadKind)
{
    endIfDue();
}

void sleepMicroseconds(uint64_t us)
{
    timespec pause{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
    nanosleep(&pause, nullptr);
}

// Who may act: the person whose turn it is, nobody while a computer
// opponent plays, the host between turns and outside a game.
void handleGameEvent(const GameEvent &event)
{
    std::string actor(1, linkActor);
    switch (event.kind) {
    case GameEventKind::turnBegan:
        actor += static_cast<char>(event.computer ? actorComputer : actorHuman);
        actor += static_cast<char>(std::clamp(event.player, 0, 4));
        actor += '\1';
        break;
    case GameEventKind::turnEnded: actor += {static_cast<char>(actorHost), '\0', '\1'}; break;
    case GameEventKind::gameScored:
    case GameEventKind::gameEnded: actor += {static_cast<char>(actorHost), '\0', '\0'}; break;
    case GameEventKind::playersEntered:
        lastEntered = {linkEntered, static_cast<char>(std::clamp(event.players, 0, 4))};
        sendToLink(lastEntered);
        return;
    // The course of a turn in words changes nobody's seat.
    case GameEventKind::tilePlaced:
    case GameEventKind::bonusWon:
    case GameEventKind::newTileTaken:
    case GameEventKind::tileGivenBack:
    case GameEventKind::turnPassed:
    case GameEventKind::hallShown: return;
    }
    lastActor = actor;
    sendToLink(actor);
}

} // namespace

// ---- The backend's own interface -------------------------------------------

uint64_t roomMicroseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void roomStartBackend(int linkDescriptor, int listenDescriptor, int idleSeconds)
{
    roomLink = linkDescriptor;
    linkListener = listenDescriptor;
    if (linkListener >= 0) fcntl(linkListener, F_SETFL, fcntl(linkListener, F_GETFL) | O_NONBLOCK);
    if (roomLink < 0 && linkListener >= 0) linkLostUs = roomMicroseconds();
    serverlessIdleUs = static_cast<uint64_t>(std::max(idleSeconds, 1)) * 1000000;
    backendGameEvent = handleGameEvent;
    lockWaitInterrupted = endIfDue;
    pacingUse({.now = roomMicroseconds,
               .waitForInput = waitForInput,
               .takeInput = takeInput,
               .frames = {sendFrame, pictureStale},
               .sleep = sleepMicroseconds,
               .reads = {.begins = readBegins},
               // A room shares its processor with the server's other rooms:
               // its delays spin at most 300 us, a tenth of a playing room's
               // processor time.
               .longestSpinUs = 300});
    struct sigaction action {
    };
    action.sa_handler = askEnd;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
}

// ---- Picture -------------------------------------------------------------

void backendRegisterWritten(int) {}
void backendTextDrawn(int, int, int, int, const std::string &) {}

bool backendOpenDisplay()
{
    if (display.open) return true;
    display.open = true;
    pacingDisplayOpened();
    inputButtonsReset();
    takeMessages();
    sendFrameNow();
    return true;
}

void backendCloseDisplay()
{
    if (!display.open) return;
    display.open = false;
    pacingDisplayClosed();
    input.buttons = 0;
    sendFrameNow();
}

// ---- Input -----------------------------------------------------------------

// The room page shows the keys for fingers that the program offers.
// The offer goes out with the picture at the next wait, so that one wait
// that ends and the next that begins at once do not blink.
void backendKeysOffered(const std::string &letters, int typingLength)
{
    if (typingLength > 0) ++display.nameNumber;
    display.keys = keysMessage(letters, typingLength, display.nameNumber);
}

// A finger's carried pointer is the page's own: the room page sends the
// pointer where the finger is.
void backendPointerCarries(int, int) {}
void backendPlacesOffered() {}

// ---- Speaker, clock ----------------------------------------------------------

void backendToneOn(int frequency)
{
    display.tone = std::max(frequency, 0);
    broadcast(toneMessage(display.tone));
}

void backendToneOff()
{
    display.tone = 0;
    broadcast(toneMessage(0));
}

void backendNow(int &hours, int &minutes, int &seconds, int &hundredths, int &year, int &month,
                int &day)
{
    systemNow(hours, minutes, seconds, hundredths, year, month, day);
}

// ---- Console -------------------------------------------------------------------

void backendConsoleClear()
{
    display.consoleChanged = true;
}
void backendConsoleWrite(int, int, int, const std::string &)
{
    display.consoleChanged = true;
}
void backendConsoleScroll()
{
    display.consoleChanged = true;
}
void backendConsoleClearLine(int, int)
{
    display.consoleChanged = true;
}

// Nobody types at a room's console: the one line the program could ask for
// (another data directory) reads as end of input.
bool backendConsoleReadLine(std::string &)
{
    sendFrameNow();
    return false;
}

// ---- System ----------------------------------------------------------------

// The last of the picture and the console (the closing "Good bye") go out
// before the process ends; the server tells the seats the room has ended.
void backendExit(int status)
{
    if (display.tone != 0) backendToneOff();
    display.open = false;
    sendFrameNow();
    sendToLink(std::string{linkEnds, static_cast<char>(status & 0xFF)});
}

void backendFileReplaced(const std::string &) {}
