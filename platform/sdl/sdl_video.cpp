// SPDX-License-Identifier: GPL-3.0-or-later
// The window of the SDL backend and presenting the picture in it, with the
// pointer over it. Everything here runs on the program's one thread, which
// is SDL's main thread.
//
// The picture goes straight into the window's own surface (shared memory
// with the X server), with no renderer between: each frame converts only
// the rows that changed since the last one, at the window's whole scale,
// and sends only their rectangles. The pointer is drawn over the picture
// in the window surface alone, never into the game's framebuffer.
//
// What callers may rely on:
// - What the program drew shows when the common pacing (platform/pacing.h)
//   puts out a frame: at a wait or a settled read, at most one frame every
//   16 ms; a screen drawn in one go appears whole, never half drawn, unless
//   the drawing itself goes on for a whole frame.
// - The picture sits at the largest whole scale that fits the window,
//   centred between black bars; window and picture pixels convert both ways
//   through that placement.
// - A change of the palette registers repaints the whole picture; a window
//   shown, exposed, resized or toggled to fullscreen is drawn again whole.
// - A closed display's window is hidden, not destroyed (see sdlRetireDisplay).
#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/backend.h"
#include "platform/pacing.h"

namespace
{

constexpr int largestScale = 8;
// Changed pixels are looked for, and written, in runs of this many.
constexpr int pixelRun = 8;
// More separate changed bands than this go out as one rectangle.
constexpr size_t mostBands = 16;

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
    int windowedWidth = screenWidth, windowedHeight = screenHeight;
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
    // Work space of the frames, kept between them.
    std::vector<uint32_t> row;
    std::vector<PictureRect> bands;
    std::vector<SDL_Rect> updates;
};
Display display;

// The classic arrow, hot spot at its tip: X outline, o fill.
constexpr int arrowWidth = 11;
constexpr int arrowHeight = 19;
const char *const arrowShape[arrowHeight] = {
    "X          ", "XX         ", "XoX        ", "XooX       ", "XoooX      ",
    "XooooX     ", "XoooooX    ", "XooooooX   ", "XoooooooX  ", "XooooooooX ",
    "XoooooooooX", "XooooooXXXX", "XoooXooX   ", "XooXXooX   ", "XoX  XooX  ",
    "XX   XooX  ", "X     XooX ", "      XooX ", "       XX  ",
};

bool pointerShown()
{
    return display.window != nullptr && input.visibility == 0;
}

Placement placementIn(int width, int height)
{
    Placement place;
    place.scale = std::clamp(std::min(width / screenWidth, height / screenHeight), 1, largestScale);
    place.left = (width - screenWidth * place.scale) / 2;
    place.top = (height - screenHeight * place.scale) / 2;
    return place;
}

Placement windowPlacement()
{
    int width = screenWidth, height = screenHeight;
    SDL_GetWindowSize(display.window, &width, &height);
    return placementIn(width, height);
}

// Window pixels of events are picture pixels through the placement; over
// the letterbox bars the pointer stays at the picture's edge.
int picturePixel(int windowPixel, int start, int scale, int last)
{
    int offset = windowPixel - start;
    return offset < 0 ? 0 : std::min(offset / scale, last);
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
        colours[entry] =
            SDL_MapRGB(format, static_cast<uint8_t>(rgb[entry] >> 16),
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
        for (int x = 0; x < count; ++x)
            out[x] = colours[source[x] & 15];
    } else if (scale == 2) {
        for (int x = 0; x < count; ++x)
            out[2 * x] = out[2 * x + 1] = colours[source[x] & 15];
    } else {
        for (int x = 0; x < count; ++x)
            std::fill_n(out + x * scale, scale, colours[source[x] & 15]);
    }
    const int bytesPerPixel = target->format->BytesPerPixel;
    for (int wy = rowsFrom; wy < rowsTo; ++wy) {
        auto *line =
            static_cast<uint8_t *>(target->pixels) + static_cast<size_t>(wy) * target->pitch;
        storePixels(line + static_cast<size_t>(x0) * bytesPerPixel, out + (x0 - spanStart), x1 - x0,
                    bytesPerPixel);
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
    display.row.resize(static_cast<size_t>(screenWidth) * display.place.scale);
    for (int y = r.y0; y < r.y1; ++y) {
        if (!onlyChanged) {
            paintRun(y, r.x0, r.x1, colours);
            continue;
        }
        const uint8_t *now = surface.pixels[y];
        const uint8_t *was = &display.shownPixels[static_cast<size_t>(y) * screenWidth];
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
    return PictureRect{x, y, std::min(x + arrowWidth, screenWidth),
                       std::min(y + arrowHeight, screenHeight)};
}

// The arrow over the picture at the picture's scale, cut at its edges.
void paintPointer(int x, int y)
{
    SDL_Surface *target = display.target;
    const uint32_t black = SDL_MapRGB(target->format, 0, 0, 0);
    const uint32_t white = SDL_MapRGB(target->format, 255, 255, 255);
    for (int ay = 0; ay < arrowHeight && y + ay < screenHeight; ++ay) {
        for (int ax = 0; ax < arrowWidth && x + ax < screenWidth; ++ax) {
            char c = arrowShape[ay][ax];
            if (c == ' ') continue;
            SDL_Rect block = windowRect(PictureRect{x + ax, y + ay, x + ax + 1, y + ay + 1});
            SDL_FillRect(target, &block, c == 'X' ? black : white);
        }
    }
}

void rememberShown(const PictureRect &r)
{
    for (int y = r.y0; y < r.y1; ++y)
        std::memcpy(&display.shownPixels[static_cast<size_t>(y) * screenWidth + r.x0],
                    &surface.pixels[y][r.x0], static_cast<size_t>(r.x1 - r.x0));
}

// A new window surface (the window was opened, resized or went full
// screen), or one whose contents were lost: everything is drawn again.
bool takeTarget()
{
    SDL_Surface *target = SDL_GetWindowSurface(display.window);
    if (target == nullptr || target->pixels == nullptr) return false;
    if (target != display.target || target->w != display.targetWidth ||
        target->h != display.targetHeight)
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
    SDL_Rect usable{0, 0, screenWidth, screenHeight};
    int screen = SDL_GetWindowDisplayIndex(window);
    if (SDL_GetDisplayUsableBounds(screen < 0 ? 0 : screen, &usable) != 0) return 1;
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right);
    int scale =
        std::min((usable.w - left - right) / screenWidth, (usable.h - top - bottom) / screenHeight);
    return std::max(scale, 1);
}

// ---- The steps of a frame ------------------------------------------------

// The rows to paint: the whole picture after a repaint (a new surface, new
// colours), otherwise the bands that changed.
void chooseBands(bool repaint)
{
    if (repaint) {
        display.bands.assign(1, PictureRect{0, 0, screenWidth, screenHeight});
    } else {
        surfaceChangedBands(display.shownPixels.data(), display.bands, mostBands);
    }
}

// Only a window of another shape has bars around the picture.
void paintBars()
{
    SDL_Surface *target = display.target;
    const Placement &p = display.place;
    if (p.left != 0 || p.top != 0 || target->w != screenWidth * p.scale ||
        target->h != screenHeight * p.scale)
        SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
}

void paintBands(const uint32_t colours[16], bool repaint)
{
    for (const PictureRect &band : display.bands) {
        paintPicture(band, colours, !repaint);
        rememberShown(band);
        display.updates.push_back(windowRect(band));
    }
}

// The pointer is drawn again where it moved, where it went or came, and
// where the picture under it changed.
bool pointerDirty(bool repaint, bool shown)
{
    const PictureRect wasAt = pointerRect(display.shownX, display.shownY);
    const PictureRect nowAt = pointerRect(input.x, input.y);
    bool dirty = repaint || shown != display.shownPointer ||
                 (shown && (input.x != display.shownX || input.y != display.shownY));
    for (const PictureRect &band : display.bands)
        if ((display.shownPointer && overlap(band, wasAt)) || (shown && overlap(band, nowAt)))
            dirty = true;
    return dirty;
}

// What the pointer covered is the picture's again, and the pointer goes
// where it is now.
void paintPointerMove(const uint32_t colours[16], bool repaint, bool shown)
{
    const PictureRect wasAt = pointerRect(display.shownX, display.shownY);
    if (display.shownPointer && !repaint) {
        paintPicture(wasAt, colours, false);
        display.updates.push_back(windowRect(wasAt));
    }
    if (shown) {
        paintPointer(input.x, input.y);
        display.updates.push_back(windowRect(pointerRect(input.x, input.y)));
    }
}

void rememberFrame(const uint32_t colours[16], bool shown)
{
    std::memcpy(display.shownColours, colours, sizeof display.shownColours);
    display.shownChanges = surface.changes;
    display.shownPointer = shown;
    display.shownX = input.x;
    display.shownY = input.y;
}

// A window resized since the surface was taken refuses the update; the
// next frame takes the new surface and draws it all.
void sendFrame(bool whole, uint64_t startUs)
{
    const std::vector<SDL_Rect> &updates = display.updates;
    const uint64_t sendUs = sdlMicroseconds();
    int sent = whole ? SDL_UpdateWindowSurface(display.window)
                     : SDL_UpdateWindowSurfaceRects(display.window, updates.data(),
                                                    static_cast<int>(updates.size()));
    if (sent != 0) display.stale = true;
    const uint64_t sentUs = sdlMicroseconds();
    long area = 0;
    for (const SDL_Rect &r : updates)
        area += static_cast<long>(r.w) * r.h;
    sdlStamp("present", display.bands.empty() ? "pointer" : "picture", sentUs - startUs,
             sentUs - sendUs, area);
}

} // namespace

// ---- The backend's own interface -------------------------------------------

SDL_Window *sdlWindow()
{
    return display.window;
}
int sdlOpeningScale()
{
    return display.openingScale;
}

bool sdlPresentFrame()
{
    const uint64_t startUs = sdlMicroseconds();
    if (display.window == nullptr || !takeTarget()) return false;
    SDL_Surface *target = display.target;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return false;
    uint32_t colours[16];
    entryColours(target->format, colours);
    const bool repaint =
        display.stale || std::memcmp(colours, display.shownColours, sizeof colours) != 0;
    chooseBands(repaint);
    if (display.stale) paintBars();
    display.updates.clear();
    paintBands(colours, repaint);
    const bool shown = pointerShown();
    if (pointerDirty(repaint, shown)) paintPointerMove(colours, repaint, shown);
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    rememberFrame(colours, shown);
    const bool whole = display.stale;
    display.stale = false;
    if (display.updates.empty()) return false;
    sendFrame(whole, startUs);
    return true;
}

bool sdlWindowStale()
{
    if (display.stale || surface.changes != display.shownChanges) return true;
    if (pointerShown() != display.shownPointer) return true;
    return pointerShown() && (input.x != display.shownX || input.y != display.shownY);
}

void sdlWindowToPicture(int windowX, int windowY, int &x, int &y)
{
    Placement place = windowPlacement();
    x = picturePixel(windowX, place.left, place.scale, screenWidth - 1);
    y = picturePixel(windowY, place.top, place.scale, screenHeight - 1);
}

void sdlPictureToWindow(int x, int y, int &windowX, int &windowY)
{
    Placement place = windowPlacement();
    windowX = place.left + x * place.scale + place.scale / 2;
    windowY = place.top + y * place.scale + place.scale / 2;
}

void sdlToggleFullscreen()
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

void sdlWindowEvent(const SDL_WindowEvent &event)
{
    switch (event.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED: display.stale = true; break;
    default: break;
    }
}

// A closed display's window is hidden, not destroyed, and the process ends
// without tearing SDL down. SDL 2.26 wakes its event wait by sending the
// window an event over a second X connection; a window destroyed while such
// an event is still on its way gives a BadWindow error on that connection,
// which Xlib's default handler turns into exit status 1 when the connection
// is read or closed. Windows that stay until the process ends never race.
void sdlRetireDisplay()
{
    if (display.window != nullptr) SDL_HideWindow(display.window);
    display.window = nullptr;
    display.target = nullptr;
}

// ---- Picture -------------------------------------------------------------

void backendRegisterWritten(int) {}
void backendTextDrawn(int, int, int, int, const std::string &) {}

// A driver that shows nothing (offscreen, dummy) or reads only the input
// devices (evdev) is no display; it is taken only when SDL_VIDEODRIVER
// names it.
bool sdlStartVideo(std::string &whyNot)
{
    if (display.videoStarted) return true;
    const char *asked = SDL_getenv("SDL_VIDEODRIVER");
    if (asked != nullptr && *asked != '\0') {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            whyNot = std::string("SDL_VIDEODRIVER=") + asked + ": " + SDL_GetError();
            return false;
        }
        display.videoStarted = true;
        return true;
    }
    std::string tried;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); i++) {
        std::string name = SDL_GetVideoDriver(i);
        if (name == "offscreen" || name == "dummy" || name == "evdev") continue;
        // Wayland's library would say on its own that it finds no
        // XDG_RUNTIME_DIR, where a display named by a relative name lies.
        if (name == "wayland" && SDL_getenv("XDG_RUNTIME_DIR") == nullptr) {
            const char *socket = SDL_getenv("WAYLAND_DISPLAY");
            if (socket == nullptr || socket[0] != '/') {
                tried += (tried.empty() ? "" : "; ") + name + " needs XDG_RUNTIME_DIR";
                continue;
            }
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, name.c_str());
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            display.videoStarted = true;
            return true;
        }
        tried += (tried.empty() ? "" : "; ") + std::string(SDL_GetError());
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
    const char *x11 = SDL_getenv("DISPLAY");
    const char *wayland = SDL_getenv("WAYLAND_DISPLAY");
    bool none = (x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0');
    whyNot =
        none ? "no display is set (DISPLAY and WAYLAND_DISPLAY are empty)" : "no display answered";
    whyNot += tried.empty() ? "; SDL has no driver for a display" : "; SDL says: " + tried;
    return false;
}

bool backendOpenDisplay()
{
    if (display.window != nullptr) return true;
    if (!display.videoStarted) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        display.videoStarted = true;
    }
    display.window =
        SDL_CreateWindow("Korvelin", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, screenWidth,
                         screenHeight, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (display.window == nullptr) return false;
    SDL_SetWindowMinimumSize(display.window, screenWidth, screenHeight);

    display.openingScale = fittingScale(display.window);
    SDL_SetWindowSize(display.window, screenWidth * display.openingScale,
                      screenHeight * display.openingScale);
    SDL_SetWindowPosition(display.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    SDL_ShowWindow(display.window);
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();

    display.shownPixels.assign(static_cast<size_t>(screenWidth) * screenHeight, 0);
    display.shownPointer = false;
    display.target = nullptr;
    display.stale = true;
    sdlStartInput();
    if (SDL_GetWindowSurface(display.window) == nullptr) {
        sdlRetireDisplay();
        return false;
    }
    sdlPresentFrame();
    pacingPresented();
    return true;
}

void backendCloseDisplay()
{
    if (display.window == nullptr) return;
    SDL_StopTextInput();
    sdlRetireDisplay();
    pacingDisplayClosed();
    input.buttons = 0;
}
