// SPDX-License-Identifier: GPL-3.0-or-later
// The browser backend: the picture on a canvas, input from the page's
// events, and waits that hand the thread back to the browser. The program
// runs on the page's one thread; every wait unwinds its stack (Asyncify)
// until a timer or an event brings it back, so the page never freezes. The
// common pacing (platform/pacing.h) decides the waits and the frames' times;
// every wait it asks for hands the thread to the browser.
#include "platform/web/web_backend.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/json.h"
#include "platform/pacing.h"
#include "platform/system.h"

namespace
{

// The program gives the browser its turn at least this often while it
// runs without waiting (drawing, a busy loop, a clock read): on a phone
// four times as slow as this machine a turn, with the frame it may present,
// still stays well under the 50 ms that make a task long, so that the page
// answers at once, from the start.
constexpr double longestRunMs = 5;

struct Display {
    bool open = false;
    std::vector<uint32_t> rgba;    // the canvas's bytes R, G, B, A
    uint64_t presentedChanges = 0; // the display opens with a frame
    // What the pointer overlay shows now.
    bool shownPointer = false;
    int shownX = -1, shownY = -1;
};
Display display;

// The browser's turns while the program runs without waiting.
struct Turns {
    double lastYieldMs = 0;
};
Turns turns;

// The mouse events are held here until the program may take them: steps 3
// to 5 of how a click or a tap reaches the program, whose whole rule is
// stated at the page's input queue (web/library.js, KorvelinQueue).
// A click lasts at least as long as a person's (step 4).
constexpr double shortestClickMs = 100;
// A press waits for the program's next read of the buttons only this long,
// one carrying frame (125 ms) and a margin, at each of its two steps: a
// press counts only for the picture it was made on (step 5).
constexpr double longestPressWaitMs = 200;
// The page hears that the program reads its input at most this often.
constexpr double readReportMs = 100;

struct HeldEvent {
    int kind;
    int values[3];
    bool positioned;     // a press whose position has gone ahead of it
    double positionedMs; // since when
};

struct Taps {
    std::deque<HeldEvent> held;  // the mouse events not yet taken, in order
    bool readSincePress = false; // a button read has passed since a position went ahead
    int seenX = -1, seenY = -1;  // the pointer as the program last knew it
    double pressedMs = -1e9;     // when the last press reached the program
    int droppedButtons = 0;      // presses dropped, whose releases are dropped too
    double lastReadReportMs = -1e9;
};
Taps taps;

struct Console {
    bool changed = true;
};
Console console;

bool pointerShown()
{
    return display.open && input.visibility == 0;
}

bool testMode()
{
    static const bool asked = webTestMode() != 0;
    return asked;
}

void presentFrame()
{
    uint32_t entryRgba[16];
    surfaceEntryColours(entryRgba);
    // Little-endian words: the canvas's R, G, B, A bytes in that order.
    for (uint32_t &c : entryRgba)
        c = 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
    display.rgba.resize(screenWidth * screenHeight);
    uint32_t *out = display.rgba.data();
    for (int y = 0; y < screenHeight; ++y)
        for (int x = 0; x < screenWidth; ++x)
            *out++ = entryRgba[surface.pixels[y][x] & 15];
    webPresent(reinterpret_cast<const uint8_t *>(display.rgba.data()));
    display.presentedChanges = surface.changes;
}

// The pacing's frame: the canvas is put whole.
bool presentCanvas()
{
    presentFrame();
    return true;
}

bool pictureStale()
{
    return display.open && surface.changes != display.presentedChanges;
}

void showPointerIfChanged()
{
    bool shown = pointerShown();
    if (shown == display.shownPointer &&
        (!shown || (input.x == display.shownX && input.y == display.shownY)))
        return;
    webShowPointer(input.x, input.y, shown ? 1 : 0);
    display.shownPointer = shown;
    display.shownX = input.x;
    display.shownY = input.y;
}

// What the page shows catches up with the program at each of the browser's
// turns: the pointer and the console (the picture when the pacing says).
void refreshPage()
{
    showPointerIfChanged();
    webShowConsoleIfChanged();
}

void setPointer(int x, int y)
{
    input.x = std::clamp(x, 0, screenWidth - 1);
    input.y = std::clamp(y, 0, screenHeight - 1);
}

void pushKey(int code, int scanCode)
{
    if (code != 0 || scanCode == 0)
        inputPushKey(static_cast<uint8_t>(code));
    else
        inputPushExtendedKey(static_cast<uint8_t>(scanCode));
}

void handleEvent(int kind, const int *values)
{
    switch (kind) {
    case webMotion: return setPointer(values[0], values[1]);
    case webButtonDown:
        setPointer(values[1], values[2]);
        taps.pressedMs = webMilliseconds();
        return inputButtonsPressed(values[0]);
    case webButtonUp:
        setPointer(values[1], values[2]);
        if ((taps.droppedButtons & values[0]) != 0) {
            taps.droppedButtons &= ~values[0];
            return;
        }
        return inputButtonsReleased(values[0]);
    case webKey: return pushKey(values[0], values[1]);
    default: return;
    }
}

// Whether the mouse event at the front of the held ones may reach the
// program now.
bool heldEventDue(HeldEvent &event)
{
    if (event.kind == webButtonUp) return webMilliseconds() - taps.pressedMs >= shortestClickMs;
    if (event.kind != webButtonDown) return true;
    if (!event.positioned) {
        if (event.values[1] == taps.seenX && event.values[2] == taps.seenY) return true;
        setPointer(event.values[1], event.values[2]);
        event.positioned = true;
        event.positionedMs = webMilliseconds();
        taps.readSincePress = false;
        return false;
    }
    return taps.readSincePress;
}

// A press whose position went ahead and that no button read followed in
// time.
bool heldPressStale(const HeldEvent &event)
{
    return event.kind == webButtonDown && event.positioned && !taps.readSincePress &&
           webMilliseconds() - event.positionedMs > longestPressWaitMs;
}

// The buttons among bits whose release is held behind their press: taps
// that are over.
int heldReleasesOf(int bits)
{
    int released = 0;
    for (const HeldEvent &event : taps.held)
        if (event.kind == webButtonUp) released |= event.values[0] & bits;
    return released;
}

void dropPress(int bits)
{
    taps.droppedButtons |= bits;
}

void takeHeldEvents()
{
    while (!taps.held.empty()) {
        HeldEvent &event = taps.held.front();
        if (heldPressStale(event)) {
            // A tap that is over goes with its release; a button still
            // held reaches the program now, whose next read sees it held
            // (in a game of computers alone, held to end it).
            int over = heldReleasesOf(event.values[0]);
            if (over != 0) dropPress(over);
            if (over != event.values[0]) {
                event.values[0] &= ~over;
                handleEvent(event.kind, event.values);
            }
        } else if (heldEventDue(event)) {
            handleEvent(event.kind, event.values);
        } else {
            break;
        }
        taps.held.pop_front();
    }
}

// Taps that reached the program and that no button read took in time are
// taken back, their releases with them. A button still held is never
// dropped: the program sees it at its next read, however late.
void dropStalePresses()
{
    if (input.unseenPresses == 0 || webMilliseconds() - taps.pressedMs <= longestPressWaitMs)
        return;
    // The release has reached the program, or waits behind the press.
    int released = input.heldReleases & input.unseenPresses;
    int waiting = heldReleasesOf(input.unseenPresses & ~released);
    int stale = released | waiting;
    if (stale == 0) return;
    input.buttons &= ~stale;
    input.heldReleases &= ~stale;
    input.unseenPresses &= ~stale;
    dropPress(waiting);
}

// The page's busy sign stays away while the program reads its input; a
// read is told at most every readReportMs unless always.
void reportRead(bool always = false)
{
    double now = webMilliseconds();
    if (!always && now - taps.lastReadReportMs < readReportMs) return;
    taps.lastReadReportMs = now;
    webInputRead();
}

// Events come in only while the program waits: the page's handlers queue
// them and the program takes them when it wakes.
// A person who has just acted is likely to act again: the polling loop
// goes back to its short waits, so that a pass of many reads ends while a
// click is still held.
void takeEvents()
{
    int values[4] = {};
    bool any = false;
    takeHeldEvents();
    for (int kind = webNextEvent(values); kind != 0; kind = webNextEvent(values)) {
        if (kind == webKey) {
            handleEvent(kind, values);
        } else {
            taps.held.push_back({kind, {values[0], values[1], values[2]}, false, 0});
            takeHeldEvents();
        }
        any = true;
    }
    if (any) pacingInputArrived();
}

void yieldToBrowser(int ms, int wakeMask)
{
    refreshPage();
    webWait(ms, wakeMask);
    turns.lastYieldMs = webMilliseconds();
    takeEvents();
}

// The browser has its turn when the program has run this long without one.
void yieldIfLong()
{
    if (webMilliseconds() - turns.lastYieldMs >= longestRunMs) yieldToBrowser(0, 0);
}

std::string jsonNumbers(const std::vector<int> &values)
{
    std::string out = "[";
    for (size_t i = 0; i < values.size(); ++i)
        out += (i > 0 ? "," : "") + std::to_string(values[i]);
    return out + "]";
}

std::string jsonTexts(const std::vector<std::string> &texts)
{
    std::string out = "[";
    for (size_t i = 0; i < texts.size(); ++i)
        out += (i > 0 ? "," : "") + jsonText(texts[i]);
    return out + "]";
}

// Lines of words, one for each, for the page to split.
std::string lines(const std::vector<std::string> &texts)
{
    std::string out;
    for (size_t i = 0; i < texts.size(); ++i)
        out += (i > 0 ? "\n" : "") + texts[i];
    return out;
}

// The game's course for the page's words, as the event's fields in JSON.
void tellPage(const GameEvent &event)
{
    std::string json =
        "{\"kind\":" + std::to_string(static_cast<int>(event.kind)) +
        ",\"player\":" + std::to_string(event.player) +
        ",\"computer\":" + (event.computer ? "true" : "false") +
        ",\"players\":" + std::to_string(event.players) + ",\"name\":" + jsonText(event.name) +
        ",\"score\":" + std::to_string(event.score) + ",\"names\":" + jsonTexts(event.names) +
        ",\"scores\":" + jsonNumbers(event.scores) + ",\"rack\":" + jsonNumbers(event.rack) +
        ",\"tile\":" + std::to_string(event.tile) + ",\"column\":" + std::to_string(event.column) +
        ",\"row\":" + std::to_string(event.row) + ",\"points\":" + std::to_string(event.points) +
        "}";
    webGameEvent(json.c_str());
}

// ---- The pacing's primitives ---------------------------------------------

uint64_t pageMicroseconds()
{
    double ms = webMilliseconds();
    return ms > 0 ? static_cast<uint64_t>(ms * 1000) : 0;
}

// The events come in with the browser's turn. The page hears that the
// program reads again as getKey's wait ends.
bool waitForInput(int ms, bool keysOnly)
{
    yieldToBrowser(ms, keysOnly ? wakeOnKey : wakeOnKey | wakeOnMouse);
    if (keysOnly) reportRead(true);
    return false;
}

void readBegins(ReadKind kind)
{
    reportRead();
    if (kind == ReadKind::mouseButtons) dropStalePresses();
}

void readEnds(ReadKind kind)
{
    if (kind == ReadKind::mouseButtons) {
        taps.readSincePress = true;
    } else if (kind == ReadKind::mousePosition) {
        taps.seenX = input.x;
        taps.seenY = input.y;
    }
}

// A delay is the browser's turn, however short.
void delayEnds(unsigned)
{
    turns.lastYieldMs = webMilliseconds();
}

// Motion the user made before the move must not pull the pointer back. A
// page cannot move the real pointer: the game's own follows the program
// until the user moves the mouse again.
void pointerMoved()
{
    webDropMotion();
    taps.seenX = input.x;
    taps.seenY = input.y;
    showPointerIfChanged();
}

} // namespace

// ---- The backend's own interface -------------------------------------------

void webStartBackend()
{
    webStartPage();
    pacingUse({.now = pageMicroseconds,
               // Every wait is the browser's turn, and so is a run of the
               // program that has gone on too long.
               .waitForInput = waitForInput,
               .takeInput = yieldIfLong,
               .frames = {presentCanvas, pictureStale},
               .rest = webRestSpeaker,
               .reads = {readBegins, readEnds},
               .delays = {.ends = delayEnds},
               // Drawing does not wait, but a long stretch of it (the
               // start-up's tile pictures, a whole new screen) gives the
               // browser its turn now and then; the frame goes to the canvas
               // at such a turn or the program's next wait, the only moments
               // the browser could show it anyway.
               .drawingGoesOn = yieldIfLong,
               // The pointer is the page's overlay, apart from the frames.
               .pointer = {pointerMoved, showPointerIfChanged, false}});
    // The page puts the picture's messages and the game's course in its own
    // words: whose turn it is and the scores.
    backendPictureSays = [](const std::string &text) { webPictureSays(text.c_str()); };
    backendGameEvent = tellPage;
    // The browser has its turn between starting the runtime and starting
    // the program.
    yieldToBrowser(0, 0);
}

void webMarkConsoleChanged()
{
    console.changed = true;
}

void webShowConsoleIfChanged()
{
    if (!console.changed) return;
    console.changed = false;
    webShowConsole(webConsoleJson().c_str());
}

// ---- Picture -------------------------------------------------------------

void backendRegisterWritten(int) {}

void backendTextDrawn(int, int, int, int, const std::string &text)
{
    if (testMode()) webTextDrawn(text.c_str());
}

bool backendOpenDisplay()
{
    if (display.open) return true;
    if (webOpenDisplay() == 0) return false;
    display.open = true;
    display.shownPointer = false;
    pacingDisplayOpened();
    turns = Turns{};
    turns.lastYieldMs = webMilliseconds();
    taps = Taps{};
    inputButtonsReset();
    presentFrame();
    pacingPresented();
    refreshPage();
    return true;
}

void backendCloseDisplay()
{
    if (!display.open) return;
    display.open = false;
    pacingDisplayClosed();
    showPointerIfChanged();
    webCloseDisplay();
    input.buttons = 0;
}

// ---- Input -----------------------------------------------------------------

void backendKeysOffered(const std::string &letters, int typingLength)
{
    std::string captions;
    for (size_t i = 0; i < offeredCaptions.size(); ++i)
        captions += (i > 0 ? "\n" : "") + offeredCaptions[i];
    webOfferKeys(letters.c_str(), typingLength, captions.c_str());
}

void backendPointerCarries(int dx, int dy)
{
    const CarryGrid &g = carryGrid;
    webPointerCarries(dx, dy, g.x, g.y, g.size, g.pitch, g.columns, g.rows, lines(g.names).c_str());
}

void backendPlacesOffered()
{
    std::vector<int> rects;
    std::vector<std::string> names;
    for (const PickPlace &p : offeredPlaces) {
        rects.insert(rects.end(), {p.x, p.y, p.width, p.height});
        names.push_back(p.name);
    }
    webOfferPlaces(rects.data(), static_cast<int>(offeredPlaces.size()), lines(names).c_str());
}

// ---- Clock -----------------------------------------------------------------

void backendNow(int &hours, int &minutes, int &seconds, int &hundredths, int &year, int &month,
                int &day)
{
    // The timing calibration reads the clock in a busy loop: it measures in
    // slices between the browser's turns.
    yieldIfLong();
    int fields[7] = {};
    webNow(fields);
    hours = fields[0];
    minutes = fields[1];
    seconds = fields[2];
    hundredths = fields[3];
    year = fields[4];
    month = fields[5];
    day = fields[6];
}

// ---- System ----------------------------------------------------------------

void backendExit(int status)
{
    webToneOff();
    display.open = false;
    pacingDisplayClosed();
    showPointerIfChanged();
    webShowConsoleIfChanged();
    webExit(status);
}

void backendFileReplaced(const std::string &)
{
    webPersistFiles();
}
