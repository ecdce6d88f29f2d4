// The SDL backend: the window, presenting the picture with the pointer over
// it, the event pump, polling and waits. Everything here runs on the
// program's one thread, which is SDL's main thread.
//
// The picture goes straight into the window's own surface (shared memory
// with the X server), with no renderer between: each frame converts only
// the rows that changed since the last one, at the window's whole scale,
// and sends only their rectangles. The pointer is drawn over the picture
// in the window surface alone, never into the game's framebuffer.
#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <vector>

#include "platform/backend.h"
#include "platform/system.h"

namespace {

constexpr int pictureWidth = 640;
constexpr int pictureHeight = 480;
constexpr int largestScale = 8;
// A frame at most every 16 ms: about the display's own rate.
constexpr uint64_t frameIntervalUs = 16000;
// Reads closer together than this, with nothing drawn or waited between,
// are a polling loop that would otherwise burn a core.
constexpr uint64_t tightPollUs = 2000;
// Each look for input costs SDL a dozen system calls and the loop a pass, a
// tenth of a millisecond: at the longest waits (idleStep) that is a few
// hundredths of a percent of one core, and the speaker's audio thread rests.
constexpr uint64_t restingIdleUs = longestIdleStepUs;
// After a key or a click the reads do not wait for a while: a loop may read
// the mouse and the keyboard many times in one pass before it comes to the
// read that acts on what arrived.
constexpr uint64_t inputGraceUs = 3000;
// The last stretch of a delay is spun, since a thread woken from sleep may
// wait for a processor. The stretch follows how late the delays' sleeps
// woke lately, within these bounds: a longer spin is no cure, because on a
// busy machine a spinning thread is itself put aside for milliseconds.
constexpr uint64_t shortestSpinUs = 250;
constexpr uint64_t longestSpinUs = 1000;
// The clock is looked at only every so many drawing operations.
constexpr unsigned drawsPerClockCheck = 16;
// Changed pixels are looked for, and written, in runs of this many.
constexpr int pixelRun = 8;
// More separate changed bands than this go out as one rectangle.
constexpr size_t mostBands = 16;

// A rectangle of picture pixels, its right and bottom edges excluded.
struct PictureRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Where the picture sits in the window: the largest whole scale that fits,
// centred between black bars.
struct Placement {
    int scale = 1;
    int left = 0, top = 0;
};

struct Display {
    bool videoStarted = false;
    SDL_Window *window = nullptr;
    int openingScale = 1;
    int windowedWidth = pictureWidth, windowedHeight = pictureHeight;
    // The window surface the last frame went into, and its size then.
    SDL_Surface *target = nullptr;
    int targetWidth = 0, targetHeight = 0;
    Placement place;
    // What the window shows now: the indexed picture, the entries' pixel
    // values in the window's format, the pointer.
    std::vector<uint8_t> shownPixels;
    uint32_t shownColours[16] = {};
    uint64_t shownChanges = 0;
    bool shownPointer = false;
    int shownX = -1, shownY = -1;
    bool stale = true; // the next frame repaints the whole window
    uint64_t lastPresentUs = 0;
    // When the program first drew (or hid, showed or moved the pointer)
    // after the last frame; 0 when it has not since.
    uint64_t busySinceUs = 0;
    uint64_t framesPresented = 0;
    // Work space of the frames, kept between them.
    std::vector<uint32_t> row;
    std::vector<PictureRect> bands;
    std::vector<SDL_Rect> updates;
};
Display display;

struct Polling {
    uint64_t lastReadUs = 0;
    uint64_t idleSinceUs = 0;       // when the current polling loop began
    uint64_t lastKeyWaitUs = 0;     // when getKey's last wait ended
    uint64_t keyWaitSinceUs = 0;    // when getKey began to wait
    uint64_t lastInputUs = 0;       // the last key or click
    uint64_t changesAtLastRead = 0;
    bool waitedSinceRead = false;
    unsigned drawsSinceClockCheck = 0;
};
Polling polling;

// The classic arrow, hot spot at its tip: X outline, o fill.
constexpr int arrowWidth = 11;
constexpr int arrowHeight = 19;
const char *const arrowShape[arrowHeight] = {
    "X          ",
    "XX         ",
    "XoX        ",
    "XooX       ",
    "XoooX      ",
    "XooooX     ",
    "XoooooX    ",
    "XooooooX   ",
    "XoooooooX  ",
    "XooooooooX ",
    "XoooooooooX",
    "XooooooXXXX",
    "XoooXooX   ",
    "XooXXooX   ",
    "XoX  XooX  ",
    "XX   XooX  ",
    "X     XooX ",
    "      XooX ",
    "       XX  ",
};

#ifdef KORVELIN_LATENCY_STAMPS
// The latency benchmark's build only: when input arrived and when a frame
// went out (and how long it took), in microseconds of the steady clock, on
// standard error.
void stamp(const char *what, const char *detail, uint64_t tookUs = 0, uint64_t sendUs = 0, long area = 0)
{
    std::fprintf(stderr, "stamp %s %llu %s %llu %llu %ld\n", what, static_cast<unsigned long long>(sdlMicroseconds()),
                 detail, static_cast<unsigned long long>(tookUs), static_cast<unsigned long long>(sendUs), area);
}
#else
void stamp(const char *, const char *, uint64_t = 0, uint64_t = 0, long = 0) {}
#endif

bool pointerShown() { return display.window != nullptr && input.visibility == 0; }

bool windowIsStale()
{
    if (display.stale || surface.changes != display.shownChanges) return true;
    if (pointerShown() != display.shownPointer) return true;
    return pointerShown() && (input.x != display.shownX || input.y != display.shownY);
}

void sleepMicroseconds(uint64_t us)
{
    timespec pause{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
    nanosleep(&pause, nullptr);
}

// How late the last sleeps of delays woke.
struct WakeLateness {
    uint64_t recentUs[32] = {};
    unsigned next = 0;
};
WakeLateness wakeLateness;

uint64_t spinStretchUs()
{
    const uint64_t *recent = wakeLateness.recentUs;
    uint64_t worst = *std::max_element(recent, recent + std::size(wakeLateness.recentUs));
    return std::clamp(worst + shortestSpinUs, shortestSpinUs, longestSpinUs);
}

void sleepUntil(uint64_t until)
{
    uint64_t now = sdlMicroseconds();
    if (until <= now) return;
    sleepMicroseconds(until - now);
    uint64_t woke = sdlMicroseconds();
    wakeLateness.recentUs[wakeLateness.next] = woke > until ? woke - until : 0;
    wakeLateness.next = (wakeLateness.next + 1) % std::size(wakeLateness.recentUs);
}

// Sleeps until an event arrives or the time is up.
void waitForEvent(int ms)
{
    if (display.window != nullptr) {
        SDL_WaitEventTimeout(nullptr, ms);
    } else {
        sleepMicroseconds(static_cast<uint64_t>(ms) * 1000);
    }
}

Placement placementIn(int width, int height)
{
    Placement place;
    place.scale = std::clamp(std::min(width / pictureWidth, height / pictureHeight), 1, largestScale);
    place.left = (width - pictureWidth * place.scale) / 2;
    place.top = (height - pictureHeight * place.scale) / 2;
    return place;
}

Placement windowPlacement()
{
    int width = pictureWidth, height = pictureHeight;
    SDL_GetWindowSize(display.window, &width, &height);
    return placementIn(width, height);
}

// The window rectangle of a picture rectangle, cut to the window surface
// (which a window smaller than the picture does not fill).
SDL_Rect windowRect(const PictureRect &r)
{
    const Placement &p = display.place;
    int x0 = std::max(p.left + r.x0 * p.scale, 0);
    int y0 = std::max(p.top + r.y0 * p.scale, 0);
    int x1 = std::min(p.left + r.x1 * p.scale, display.targetWidth);
    int y1 = std::min(p.top + r.y1 * p.scale, display.targetHeight);
    return SDL_Rect{x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

bool overlap(const PictureRect &a, const PictureRect &b)
{
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// Pixel values of the window's format, one row of them.
void storePixels(uint8_t *out, const uint32_t *pixels, int count, int bytesPerPixel)
{
    switch (bytesPerPixel) {
    case 4: std::memcpy(out, pixels, static_cast<size_t>(count) * 4); return;
    case 2:
        for (int i = 0; i < count; ++i) {
            uint16_t value = static_cast<uint16_t>(pixels[i]);
            std::memcpy(out + 2 * i, &value, 2);
        }
        return;
    default:
        for (int i = 0; i < count; ++i)
            for (int b = 0; b < bytesPerPixel; ++b)
                out[i * bytesPerPixel + b] = static_cast<uint8_t>(pixels[i] >> (8 * b));
        return;
    }
}

// The entries' colours as pixel values of the window's format.
void entryColours(const SDL_PixelFormat *format, uint32_t colours[16])
{
    uint32_t rgb[16];
    surfaceEntryColours(rgb);
    for (int entry = 0; entry < 16; ++entry)
        colours[entry] = SDL_MapRGB(format, static_cast<uint8_t>(rgb[entry] >> 16),
                                    static_cast<uint8_t>(rgb[entry] >> 8), static_cast<uint8_t>(rgb[entry]));
}

// Converts a run of one picture row into the window surface: each pixel
// repeated scale times across, the row scale times down.
void paintRun(int y, int from, int to, const uint32_t colours[16])
{
    SDL_Surface *target = display.target;
    const Placement &p = display.place;
    const int scale = p.scale;
    const int spanStart = p.left + from * scale;
    const int x0 = std::max(spanStart, 0);
    const int x1 = std::min(spanStart + (to - from) * scale, target->w);
    const int rowsFrom = std::max(p.top + y * scale, 0);
    const int rowsTo = std::min(p.top + (y + 1) * scale, target->h);
    if (x0 >= x1 || rowsFrom >= rowsTo) return;
    const uint8_t *source = &surface.pixels[y][from];
    uint32_t *out = display.row.data();
    const int count = to - from;
    if (scale == 1) {
        for (int x = 0; x < count; ++x) out[x] = colours[source[x] & 15];
    } else if (scale == 2) {
        for (int x = 0; x < count; ++x) out[2 * x] = out[2 * x + 1] = colours[source[x] & 15];
    } else {
        for (int x = 0; x < count; ++x) std::fill_n(out + x * scale, scale, colours[source[x] & 15]);
    }
    const int bytesPerPixel = target->format->BytesPerPixel;
    for (int wy = rowsFrom; wy < rowsTo; ++wy) {
        auto *line = static_cast<uint8_t *>(target->pixels) + static_cast<size_t>(wy) * target->pitch;
        storePixels(line + static_cast<size_t>(x0) * bytesPerPixel, out + (x0 - spanStart), x1 - x0, bytesPerPixel);
    }
}

// True when the picture's pixels from..to of a row differ from the shown.
bool runDiffers(const uint8_t *now, const uint8_t *was, int from, int to)
{
    static_assert(pixelRun == sizeof(uint64_t));
    if (to - from == pixelRun) {
        uint64_t a, b;
        std::memcpy(&a, now + from, sizeof a);
        std::memcpy(&b, was + from, sizeof b);
        return a != b;
    }
    return std::memcmp(now + from, was + from, static_cast<size_t>(to - from)) != 0;
}

// Converts a rectangle of the picture into the window surface. With
// onlyChanged, runs of pixels the window already shows are not
// written again: a line of the window surface written is one the X server
// must fetch from this processor's cache, and that traffic is most of a
// frame's cost.
void paintPicture(const PictureRect &r, const uint32_t colours[16], bool onlyChanged)
{
    display.row.resize(static_cast<size_t>(pictureWidth) * display.place.scale);
    for (int y = r.y0; y < r.y1; ++y) {
        if (!onlyChanged) {
            paintRun(y, r.x0, r.x1, colours);
            continue;
        }
        const uint8_t *now = surface.pixels[y];
        const uint8_t *was = &display.shownPixels[static_cast<size_t>(y) * pictureWidth];
        int x = r.x0;
        while (x < r.x1) {
            int to = std::min(x + pixelRun, r.x1);
            if (!runDiffers(now, was, x, to)) {
                x = to;
                continue;
            }
            while (to < r.x1) {
                int next = std::min(to + pixelRun, r.x1);
                if (!runDiffers(now, was, to, next)) break;
                to = next;
            }
            paintRun(y, x, to, colours);
            x = to;
        }
    }
}

PictureRect pointerRect(int x, int y)
{
    return PictureRect{x, y, std::min(x + arrowWidth, pictureWidth), std::min(y + arrowHeight, pictureHeight)};
}

// The arrow over the picture at the picture's scale, cut at its edges.
void paintPointer(int x, int y)
{
    SDL_Surface *target = display.target;
    const uint32_t black = SDL_MapRGB(target->format, 0, 0, 0);
    const uint32_t white = SDL_MapRGB(target->format, 255, 255, 255);
    for (int ay = 0; ay < arrowHeight && y + ay < pictureHeight; ++ay) {
        for (int ax = 0; ax < arrowWidth && x + ax < pictureWidth; ++ax) {
            char c = arrowShape[ay][ax];
            if (c == ' ') continue;
            SDL_Rect block = windowRect(PictureRect{x + ax, y + ay, x + ax + 1, y + ay + 1});
            SDL_FillRect(target, &block, c == 'X' ? black : white);
        }
    }
}

// The rows of the picture that differ from what the window shows, as bands
// of neighbouring rows, each with the columns that changed in any of them.
void findChangedBands(std::vector<PictureRect> &bands)
{
    bands.clear();
    bool open = false;
    PictureRect band;
    for (int y = 0; y < pictureHeight; ++y) {
        const uint8_t *now = surface.pixels[y];
        const uint8_t *was = &display.shownPixels[static_cast<size_t>(y) * pictureWidth];
        if (std::memcmp(now, was, pictureWidth) == 0) {
            if (open) bands.push_back(band);
            open = false;
            continue;
        }
        int x0 = 0, x1 = pictureWidth;
        while (now[x0] == was[x0]) ++x0;
        while (now[x1 - 1] == was[x1 - 1]) --x1;
        if (!open) {
            band = PictureRect{x0, y, x1, y + 1};
            open = true;
        } else {
            band.x0 = std::min(band.x0, x0);
            band.x1 = std::max(band.x1, x1);
            band.y1 = y + 1;
        }
    }
    if (open) bands.push_back(band);
    if (bands.size() > mostBands) {
        PictureRect all = bands.front();
        for (const PictureRect &b : bands) {
            all.x0 = std::min(all.x0, b.x0);
            all.x1 = std::max(all.x1, b.x1);
            all.y1 = b.y1;
        }
        bands.assign(1, all);
    }
}

void rememberShown(const PictureRect &r)
{
    for (int y = r.y0; y < r.y1; ++y)
        std::memcpy(&display.shownPixels[static_cast<size_t>(y) * pictureWidth + r.x0], &surface.pixels[y][r.x0],
                    static_cast<size_t>(r.x1 - r.x0));
}

// A new window surface (the window was opened, resized or went full
// screen), or one whose contents were lost: everything is drawn again.
bool takeTarget()
{
    SDL_Surface *target = SDL_GetWindowSurface(display.window);
    if (target == nullptr || target->pixels == nullptr) return false;
    if (target != display.target || target->w != display.targetWidth || target->h != display.targetHeight)
        display.stale = true;
    display.target = target;
    display.targetWidth = target->w;
    display.targetHeight = target->h;
    display.place = placementIn(target->w, target->h);
    return true;
}

// The largest whole factor at which the window with its frame fits the
// desktop's usable area.
int fittingScale(SDL_Window *window)
{
    SDL_Rect usable{0, 0, pictureWidth, pictureHeight};
    int display = SDL_GetWindowDisplayIndex(window);
    if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &usable) != 0) return 1;
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right);
    int scale = std::min((usable.w - left - right) / pictureWidth,
                         (usable.h - top - bottom) / pictureHeight);
    return std::max(scale, 1);
}

// A closed display's window is hidden, not destroyed, and the process ends
// without tearing SDL down. SDL 2.26 wakes its event wait by sending the
// window an event over a second X connection; a window destroyed while such
// an event is still on its way gives a BadWindow error on that connection,
// which Xlib's default handler turns into exit status 1 when the connection
// is read or closed. Windows that stay until the process ends never race.
void retireDisplay()
{
    if (display.window != nullptr) SDL_HideWindow(display.window);
    display.window = nullptr;
    display.target = nullptr;
}


// ---- Events --------------------------------------------------------------

int buttonBit(uint8_t button)
{
    switch (button) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 4;
    default: return 0;
    }
}

// Event positions are window pixels; over the letterbox bars the pointer
// stays at the picture's edge.
int picturePixel(int windowPixel, int start, int scale, int last)
{
    int offset = windowPixel - start;
    return offset < 0 ? 0 : std::min(offset / scale, last);
}

void setPointerFromEvent(int x, int y)
{
    Placement place = windowPlacement();
    input.x = picturePixel(x, place.left, place.scale, pictureWidth - 1);
    input.y = picturePixel(y, place.top, place.scale, pictureHeight - 1);
}

void pushText(const char *text)
{
    for (char c : latin1FromUtf8(text)) inputPushKey(static_cast<uint8_t>(c));
}

// The PC scan code of an extended key, 0 for any other key. The keypad
// without Num Lock gives the keys printed on it.
uint8_t extendedScanCode(const SDL_Keysym &key)
{
    switch (key.sym) {
    case SDLK_UP: return 72;
    case SDLK_DOWN: return 80;
    case SDLK_LEFT: return 75;
    case SDLK_RIGHT: return 77;
    case SDLK_HOME: return 71;
    case SDLK_END: return 79;
    case SDLK_PAGEUP: return 73;
    case SDLK_PAGEDOWN: return 81;
    case SDLK_INSERT: return 82;
    case SDLK_DELETE: return 83;
    case SDLK_F11: return 133;
    case SDLK_F12: return 134;
    default: break;
    }
    if (key.sym >= SDLK_F1 && key.sym <= SDLK_F10) return static_cast<uint8_t>(59 + (key.sym - SDLK_F1));
    if ((key.mod & KMOD_NUM) != 0) return 0;
    switch (key.sym) {
    case SDLK_KP_8: return 72;
    case SDLK_KP_2: return 80;
    case SDLK_KP_4: return 75;
    case SDLK_KP_6: return 77;
    case SDLK_KP_7: return 71;
    case SDLK_KP_1: return 79;
    case SDLK_KP_9: return 73;
    case SDLK_KP_3: return 81;
    case SDLK_KP_0: return 82;
    case SDLK_KP_PERIOD: return 83;
    default: return 0;
    }
}

void toggleFullscreen()
{
    bool full = (SDL_GetWindowFlags(display.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (!full) {
        SDL_GetWindowSize(display.window, &display.windowedWidth, &display.windowedHeight);
        SDL_SetWindowFullscreen(display.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_SetWindowFullscreen(display.window, 0);
        // Without a window manager SDL can miss the way back; the size it
        // had is set again so that the picture and the pointer fit it.
        SDL_SetWindowSize(display.window, display.windowedWidth, display.windowedHeight);
    }
    display.stale = true;
}

void handleKeyDown(const SDL_KeyboardEvent &event)
{
    const SDL_Keysym &key = event.keysym;
    bool enter = key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER;
    if (enter && (key.mod & KMOD_ALT) != 0) {
        if (event.repeat == 0) toggleFullscreen();
        return;
    }
    if (enter) return inputPushKey(13);
    switch (key.sym) {
    case SDLK_BACKSPACE: return inputPushKey(8);
    case SDLK_TAB: return inputPushKey(9);
    case SDLK_ESCAPE: return inputPushKey(27);
    default: break;
    }
    uint8_t scanCode = extendedScanCode(key);
    if (scanCode != 0) inputPushExtendedKey(scanCode);
}

void handleWindowEvent(const SDL_WindowEvent &event)
{
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE: exitProgram(0);
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        display.stale = true;
        break;
    default: break;
    }
}

void handleEvent(const SDL_Event &event)
{
    switch (event.type) {
    case SDL_QUIT: exitProgram(0);
    case SDL_WINDOWEVENT: return handleWindowEvent(event.window);
    case SDL_MOUSEMOTION: return setPointerFromEvent(event.motion.x, event.motion.y);
    case SDL_MOUSEBUTTONDOWN: {
        stamp("input", "click");
        polling.lastInputUs = sdlMicroseconds();
        sdlWakeSpeaker();
        setPointerFromEvent(event.button.x, event.button.y);
        return inputButtonsPressed(buttonBit(event.button.button));
    }
    case SDL_MOUSEBUTTONUP:
        setPointerFromEvent(event.button.x, event.button.y);
        return inputButtonsReleased(buttonBit(event.button.button));
    case SDL_KEYDOWN:
        stamp("input", "key");
        polling.lastInputUs = sdlMicroseconds();
        sdlWakeSpeaker();
        return handleKeyDown(event.key);
    case SDL_TEXTINPUT: return pushText(event.text.text);
    default: return;
    }
}

void pumpEvents()
{
    if (display.window == nullptr) return;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) handleEvent(event);
}

// The program reads, waits or delays: whatever it drew is shown, at most a
// frame at a time.
void presentIfDue()
{
    if (display.window == nullptr) return;
    if (sdlMicroseconds() - display.lastPresentUs < frameIntervalUs) return;
    if (windowIsStale()) sdlPresentFrame();
}

// The program is busy drawing: its work shows only once it has gone on for
// a whole frame, so that a screen drawn in one go appears whole when the
// program next waits, never half drawn a frame before.
void presentWhileBusy()
{
    if (display.window == nullptr) return;
    uint64_t now = sdlMicroseconds();
    if (display.busySinceUs == 0) {
        display.busySinceUs = now;
        return;
    }
    if (now - display.busySinceUs < frameIntervalUs || now - display.lastPresentUs < frameIntervalUs) return;
    pumpEvents();
    presentIfDue();
}

} // namespace

// ---- The backend's own interface -------------------------------------------

uint64_t sdlMicroseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void sdlStartBackend()
{
    SDL_SetMainReady();
    // The window's own shared-memory surface: SDL would otherwise emulate it
    // with OpenGL whenever OpenGL answers, even on a software rasteriser.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A click that focuses the window is a click in the game as well.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The game leaves the desktop's compositor and screen saver alone.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Opened now, so that the first tone starts on time.
    sdlOpenSpeaker();
}

SDL_Window *sdlWindow() { return display.window; }
int sdlOpeningScale() { return display.openingScale; }
uint64_t sdlFramesPresented() { return display.framesPresented; }

void sdlPresentFrame()
{
    const uint64_t startUs = sdlMicroseconds();
    if (display.window == nullptr || !takeTarget()) return;
    SDL_Surface *target = display.target;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
    const PictureRect whole{0, 0, pictureWidth, pictureHeight};
    uint32_t colours[16];
    entryColours(target->format, colours);
    bool repaint = display.stale || std::memcmp(colours, display.shownColours, sizeof colours) != 0;
    std::vector<PictureRect> &bands = display.bands;
    if (repaint) {
        bands.assign(1, whole);
    } else {
        findChangedBands(bands);
    }
    if (display.stale) {
        const Placement &p = display.place;
        // Only a window of another shape has bars around the picture.
        if (p.left != 0 || p.top != 0 || target->w != pictureWidth * p.scale ||
            target->h != pictureHeight * p.scale)
            SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    }
    std::vector<SDL_Rect> &updates = display.updates;
    updates.clear();
    for (const PictureRect &band : bands) {
        paintPicture(band, colours, !repaint);
        rememberShown(band);
        updates.push_back(windowRect(band));
    }
    const bool pictureChanged = !bands.empty();

    // The pointer is drawn again where it moved, where it went or came, and
    // where the picture under it changed; what it covered is the picture's.
    const bool shown = pointerShown();
    const PictureRect wasAt = pointerRect(display.shownX, display.shownY);
    const PictureRect nowAt = pointerRect(input.x, input.y);
    bool pointerDirty = repaint || shown != display.shownPointer ||
                        (shown && (input.x != display.shownX || input.y != display.shownY));
    for (const PictureRect &band : bands)
        if ((display.shownPointer && overlap(band, wasAt)) || (shown && overlap(band, nowAt))) pointerDirty = true;
    if (pointerDirty) {
        if (display.shownPointer && !repaint) {
            paintPicture(wasAt, colours, false);
            updates.push_back(windowRect(wasAt));
        }
        if (shown) {
            paintPointer(input.x, input.y);
            updates.push_back(windowRect(nowAt));
        }
    }
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);

    std::memcpy(display.shownColours, colours, sizeof colours);
    display.shownChanges = surface.changes;
    display.shownPointer = shown;
    display.shownX = input.x;
    display.shownY = input.y;
    const bool stale = display.stale;
    display.stale = false;
    display.busySinceUs = 0;
    if (updates.empty()) return;
    // A window resized since the surface was taken refuses the update; the
    // next frame takes the new surface and draws it all.
    const uint64_t sendUs = sdlMicroseconds();
    int sent = stale ? SDL_UpdateWindowSurface(display.window)
                     : SDL_UpdateWindowSurfaceRects(display.window, updates.data(), static_cast<int>(updates.size()));
    if (sent != 0) display.stale = true;
    display.lastPresentUs = sdlMicroseconds();
    display.framesPresented += 1;
    long area = 0;
    for (const SDL_Rect &r : updates) area += static_cast<long>(r.w) * r.h;
    stamp("present", pictureChanged ? "picture" : "pointer", display.lastPresentUs - startUs,
          display.lastPresentUs - sendUs, area);
}

// ---- Picture -------------------------------------------------------------

void backendPictureChanged()
{
    if (display.window == nullptr) return;
    if (display.busySinceUs == 0) display.busySinceUs = sdlMicroseconds();
    if (++polling.drawsSinceClockCheck < drawsPerClockCheck) return;
    polling.drawsSinceClockCheck = 0;
    presentWhileBusy();
}

void backendRegisterWritten(int) {}
void backendTextDrawn(int, int, int, int, const std::string &) {}

bool backendOpenDisplay()
{
    if (display.window != nullptr) return true;
    if (!display.videoStarted) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        display.videoStarted = true;
    }
    display.window = SDL_CreateWindow("Korvelin", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      pictureWidth, pictureHeight,
                                      SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (display.window == nullptr) return false;
    SDL_SetWindowMinimumSize(display.window, pictureWidth, pictureHeight);

    display.openingScale = fittingScale(display.window);
    SDL_SetWindowSize(display.window, pictureWidth * display.openingScale,
                      pictureHeight * display.openingScale);
    SDL_SetWindowPosition(display.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    SDL_ShowWindow(display.window);
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();

    display.shownPixels.assign(static_cast<size_t>(pictureWidth) * pictureHeight, 0);
    display.shownPointer = false;
    display.target = nullptr;
    display.stale = true;
    display.lastPresentUs = 0;
    polling = Polling{};
    inputButtonsReset();
    pumpEvents();
    if (SDL_GetWindowSurface(display.window) == nullptr) {
        retireDisplay();
        return false;
    }
    sdlPresentFrame();
    return true;
}

void backendCloseDisplay()
{
    if (display.window == nullptr) return;
    SDL_StopTextInput();
    retireDisplay();
    input.buttons = 0;
}

// ---- Input -----------------------------------------------------------------

namespace {

// A wait of at most waitMs that ends in time for the next frame that is due.
int untilFrameDue(uint64_t now, int waitMs)
{
    if (!windowIsStale()) return waitMs;
    uint64_t due = display.lastPresentUs + frameIntervalUs;
    return std::clamp(static_cast<int>(due > now ? (due - now) / 1000 : 0), 1, waitMs);
}

// A wait that has gone on for a few seconds lets the silent speaker rest;
// any event wakes it, so that it plays again by the time the program acts.
void restWhileIdle(uint64_t idleUs)
{
    if (idleUs >= restingIdleUs) sdlRestSpeaker();
}

} // namespace

void backendPoll(ReadKind kind)
{
    if (display.window == nullptr) return;
    uint64_t now = sdlMicroseconds();
    bool tight = now - polling.lastReadUs < tightPollUs &&
                 surface.changes == polling.changesAtLastRead && !polling.waitedSinceRead &&
                 now - polling.lastInputUs >= inputGraceUs;
    if (!tight) polling.idleSinceUs = now;
    bool events = true;
    if (tight) {
        uint64_t idle = now - polling.idleSinceUs;
        restWhileIdle(idle);
        // The wait pumps the events itself: when it saw none there is none.
        events = SDL_WaitEventTimeout(nullptr, untilFrameDue(now, idleStep(idle).pollWaitMs)) != 0;
    }
    if (kind == ReadKind::mouseButtons) inputReleaseSeenClicks();
    if (events) pumpEvents();
    presentIfDue();
    if (kind == ReadKind::mouseButtons) inputClicksSeen();
    polling.lastReadUs = sdlMicroseconds();
    polling.changesAtLastRead = surface.changes;
    polling.waitedSinceRead = false;
}

void backendWaitForKey()
{
    uint64_t now = sdlMicroseconds();
    // getKey's waits follow each other closely while nothing else happens.
    bool going = now - polling.lastKeyWaitUs < tightPollUs && surface.changes == polling.changesAtLastRead;
    if (!going) polling.keyWaitSinceUs = now;
    uint64_t idle = now - polling.keyWaitSinceUs;
    int waitMs = idleStep(idle).keyWaitMs;
    if (display.window != nullptr) {
        restWhileIdle(idle);
        waitMs = untilFrameDue(now, waitMs);
    }
    waitForEvent(waitMs);
    pumpEvents();
    presentIfDue();
    polling.lastKeyWaitUs = sdlMicroseconds();
    polling.changesAtLastRead = surface.changes;
    polling.waitedSinceRead = true;
}

void backendPointerMoved()
{
    if (display.window == nullptr) return;
    // Motion the user made before the move must not pull the pointer back.
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_MOUSEMOTION);
    // The real pointer follows only while it is over the window: the game
    // never takes the pointer from another window.
    if (SDL_GetMouseFocus() == display.window) {
        Placement place = windowPlacement();
        SDL_WarpMouseInWindow(display.window, place.left + input.x * place.scale + place.scale / 2,
                              place.top + input.y * place.scale + place.scale / 2);
    }
    presentWhileBusy();
}

void backendPointerVisibilityChanged() { presentWhileBusy(); }

// A window has the keyboard and the mouse it needs.
void backendKeysOffered(const std::string &, int) {}
void backendPointerCarries(int, int) {}

// ---- Clock -----------------------------------------------------------------

void backendDelay(unsigned ms)
{
    const uint64_t end = sdlMicroseconds() + static_cast<uint64_t>(ms) * 1000;
    for (;;) {
        pumpEvents();
        presentIfDue();
        uint64_t now = sdlMicroseconds();
        // The event wait is timed in whole milliseconds and wakes as late as
        // a sleep does: it stops in time for both.
        uint64_t margin = 2 * spinStretchUs() + 1000;
        if (now + margin + 1000 > end) break;
        uint64_t waitUs = end - margin - now;
        if (display.window != nullptr && windowIsStale()) {
            uint64_t due = display.lastPresentUs + frameIntervalUs;
            waitUs = std::min(waitUs, due > now ? due - now : 0);
        }
        waitForEvent(std::max(1, static_cast<int>(waitUs / 1000)));
    }
    uint64_t spin = spinStretchUs();
    if (end > spin) sleepUntil(end - spin);
    while (sdlMicroseconds() < end) {
    }
    polling.waitedSinceRead = true;
}

void backendNow(int &hours, int &minutes, int &seconds, int &hundredths,
                int &year, int &month, int &day)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    hours = local.tm_hour;
    minutes = local.tm_min;
    seconds = local.tm_sec;
    hundredths = static_cast<int>(now.tv_nsec / 10000000);
    year = local.tm_year + 1900;
    month = local.tm_mon + 1;
    day = local.tm_mday;
}

// ---- System ----------------------------------------------------------------

// The process ends right after this; the system closes the window and the
// X connections (see retireDisplay for why SDL is not torn down).
void backendExit(int)
{
    sdlCloseSpeaker();
    retireDisplay();
    sdlFinishConsole();
}

void backendFileReplaced(const std::string &) {}
