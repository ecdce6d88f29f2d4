// The SDL backend: the window, presenting the picture with the pointer over
// it, the event pump, polling and waits. Everything here runs on the
// program's one thread, which is SDL's main thread.
#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/backend.h"
#include "platform/system.h"

namespace {

constexpr int pictureWidth = 640;
constexpr int pictureHeight = 480;
// A frame at most every 16 ms: about the display's own rate.
constexpr uint64_t frameIntervalUs = 16000;
// Reads closer together than this, with nothing drawn or waited between,
// are a polling loop that would otherwise burn a core.
constexpr uint64_t tightPollUs = 2000;
constexpr uint64_t longIdleUs = 250000;
// The clock is looked at only every so many drawing operations.
constexpr unsigned drawsPerClockCheck = 16;
// Like the BIOS buffer: type-ahead beyond this is dropped, so a held key
// cannot pile up work for minutes.
constexpr size_t keyBufferLimit = 32;

struct Display {
    bool videoStarted = false;
    SDL_Window *window = nullptr;
    SDL_Renderer *renderer = nullptr;
    SDL_Texture *picture = nullptr;
    SDL_Texture *pointer = nullptr;
    int openingScale = 1;
    int windowedWidth = pictureWidth, windowedHeight = pictureHeight;
    std::vector<uint32_t> rgb;      // the picture in 0xRRGGBB, 640 x 480
    int textureScale = 0;           // the picture texture holds the picture at this scale
    uint64_t uploadedChanges = 0;
    bool uploaded = false;
    // What the window shows now.
    uint64_t shownChanges = 0;
    bool shownPointer = false;
    int shownX = -1, shownY = -1;
    bool stale = true;              // the window needs a frame whatever changed
    uint64_t lastPresentUs = 0;
    uint64_t framesPresented = 0;
};
Display display;

struct Polling {
    uint64_t lastReadUs = 0;
    uint64_t idleSinceUs = 0;       // when the current polling loop began
    uint64_t changesAtLastRead = 0;
    bool waitedSinceRead = false;
    // A click can come and go within one pump; the press is held until a
    // button read has seen it, so that the program never misses a click.
    int unseenPresses = 0;
    int heldReleases = 0;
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

// Sleeps until an event arrives or the time is up.
void waitForEvent(int ms)
{
    if (display.window != nullptr) {
        SDL_WaitEventTimeout(nullptr, ms);
    } else {
        sleepMicroseconds(static_cast<uint64_t>(ms) * 1000);
    }
}

// 0xRRGGBB pixels in the window's own format when it has that layout: the
// software renderer then scales them with a plain stretch instead of a
// conversion per pixel, ten times faster.
uint32_t pictureFormat(SDL_Window *window)
{
    uint32_t format = SDL_GetWindowPixelFormat(window);
    if (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) return format;
    return SDL_PIXELFORMAT_ARGB8888;
}

// The picture at a whole scale, each pixel repeated scale times across and
// each row scale times down.
void scalePicture(const uint32_t *rgb, uint8_t *pixels, int pitch, int scale)
{
    const size_t rowBytes = static_cast<size_t>(pictureWidth) * scale * 4;
    for (int y = 0; y < pictureHeight; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(pixels + static_cast<size_t>(y) * scale * pitch);
        const uint32_t *source = rgb + y * pictureWidth;
        if (scale == 1) {
            std::copy_n(source, pictureWidth, row);
        } else if (scale == 2) {
            for (int x = 0; x < pictureWidth; ++x) row[2 * x] = row[2 * x + 1] = source[x];
        } else {
            for (int x = 0; x < pictureWidth; ++x) std::fill_n(row + x * scale, scale, source[x]);
        }
        for (int copy = 1; copy < scale; ++copy)
            std::memcpy(reinterpret_cast<uint8_t *>(row) + static_cast<size_t>(copy) * pitch, row, rowBytes);
    }
}

// The whole scale at which the renderer shows the picture now.
int rendererScale()
{
    int width = pictureWidth, height = pictureHeight;
    SDL_GetRendererOutputSize(display.renderer, &width, &height);
    return std::clamp(std::min(width / pictureWidth, height / pictureHeight), 1, 8);
}

// The picture texture holds the picture already scaled, so that the
// renderer only copies it: SDL's own scaling costs several times more.
bool preparePictureTexture()
{
    int scale = rendererScale();
    if (display.picture != nullptr && display.textureScale == scale) return true;
    if (display.picture != nullptr) SDL_DestroyTexture(display.picture);
    display.picture = SDL_CreateTexture(display.renderer, pictureFormat(display.window),
                                        SDL_TEXTUREACCESS_STREAMING, pictureWidth * scale,
                                        pictureHeight * scale);
    display.textureScale = scale;
    display.uploaded = false;
    if (display.picture == nullptr) return false;
    SDL_SetTextureBlendMode(display.picture, SDL_BLENDMODE_NONE);
    return true;
}

void uploadPicture()
{
    void *pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(display.picture, nullptr, &pixels, &pitch) != 0) return;
    display.rgb.resize(pictureWidth * pictureHeight);
    surfaceToRgb(display.rgb.data());
    scalePicture(display.rgb.data(), static_cast<uint8_t *>(pixels), pitch, display.textureScale);
    SDL_UnlockTexture(display.picture);
    display.uploadedChanges = surface.changes;
    display.uploaded = true;
}

void presentIfDue()
{
    if (display.renderer == nullptr) return;
    if (sdlMicroseconds() - display.lastPresentUs < frameIntervalUs) return;
    if (windowIsStale()) sdlPresentFrame();
}

SDL_Texture *createPointerTexture(SDL_Renderer *renderer)
{
    SDL_Texture *texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STATIC, arrowWidth, arrowHeight);
    if (texture == nullptr) return nullptr;
    uint32_t pixels[arrowHeight][arrowWidth];
    for (int y = 0; y < arrowHeight; ++y) {
        for (int x = 0; x < arrowWidth; ++x) {
            char c = arrowShape[y][x];
            pixels[y][x] = c == 'X' ? 0xFF000000u : c == 'o' ? 0xFFFFFFFFu : 0;
        }
    }
    SDL_UpdateTexture(texture, nullptr, pixels, arrowWidth * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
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

void destroyDisplay()
{
    if (display.pointer != nullptr) SDL_DestroyTexture(display.pointer);
    if (display.picture != nullptr) SDL_DestroyTexture(display.picture);
    if (display.renderer != nullptr) SDL_DestroyRenderer(display.renderer);
    if (display.window != nullptr) SDL_DestroyWindow(display.window);
    display.pointer = nullptr;
    display.picture = nullptr;
    display.renderer = nullptr;
    display.window = nullptr;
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

// Event positions are already in picture pixels (the renderer's logical
// size); the letterbox bars lie outside the picture.
void setPointerFromEvent(int x, int y)
{
    input.x = std::clamp(x, 0, pictureWidth - 1);
    input.y = std::clamp(y, 0, pictureHeight - 1);
}

void pushKey(uint8_t code)
{
    if (input.keys.size() < keyBufferLimit) input.keys.push_back(code);
}

void pushExtendedKey(uint8_t scanCode)
{
    if (input.keys.size() + 1 < keyBufferLimit) {
        input.keys.push_back(0);
        input.keys.push_back(scanCode);
    }
}

void pushText(const char *text)
{
    for (char c : latin1FromUtf8(text)) pushKey(static_cast<uint8_t>(c));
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
    if (enter) return pushKey(13);
    switch (key.sym) {
    case SDLK_BACKSPACE: return pushKey(8);
    case SDLK_TAB: return pushKey(9);
    case SDLK_ESCAPE: return pushKey(27);
    default: break;
    }
    uint8_t scanCode = extendedScanCode(key);
    if (scanCode != 0) pushExtendedKey(scanCode);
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
        int bit = buttonBit(event.button.button);
        setPointerFromEvent(event.button.x, event.button.y);
        input.buttons |= bit;
        polling.unseenPresses |= bit;
        polling.heldReleases &= ~bit;
        return;
    }
    case SDL_MOUSEBUTTONUP: {
        int bit = buttonBit(event.button.button);
        setPointerFromEvent(event.button.x, event.button.y);
        if ((polling.unseenPresses & bit) != 0) {
            polling.heldReleases |= bit;
        } else {
            input.buttons &= ~bit;
        }
        return;
    }
    case SDL_KEYDOWN: return handleKeyDown(event.key);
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

void releaseSeenClicks()
{
    int release = polling.heldReleases & ~polling.unseenPresses;
    input.buttons &= ~release;
    polling.heldReleases &= ~release;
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
    // The software renderer costs a fraction of what OpenGL over a software
    // rasteriser does for the same frames, and this picture needs nothing more.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    // The window's own shared-memory surface: SDL would otherwise emulate it
    // with OpenGL whenever OpenGL answers, even on a software rasteriser.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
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
    if (display.renderer == nullptr) return;
    if (!preparePictureTexture()) return;
    if (!display.uploaded || surface.changes != display.uploadedChanges) uploadPicture();
    // Only a window of another shape has bars around the picture to clear.
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(display.renderer, &width, &height);
    if (width != pictureWidth * display.textureScale || height != pictureHeight * display.textureScale) {
        SDL_SetRenderDrawColor(display.renderer, 0, 0, 0, 255);
        SDL_RenderClear(display.renderer);
    }
    SDL_RenderCopy(display.renderer, display.picture, nullptr, nullptr);
    bool shown = pointerShown();
    if (shown && display.pointer != nullptr) {
        SDL_Rect place{input.x, input.y, arrowWidth, arrowHeight};
        SDL_RenderCopy(display.renderer, display.pointer, nullptr, &place);
    }
    SDL_RenderPresent(display.renderer);
    display.shownChanges = surface.changes;
    display.shownPointer = shown;
    display.shownX = input.x;
    display.shownY = input.y;
    display.stale = false;
    display.lastPresentUs = sdlMicroseconds();
    display.framesPresented += 1;
}

// ---- Picture -------------------------------------------------------------

void backendPictureChanged()
{
    if (display.renderer == nullptr) return;
    if (++polling.drawsSinceClockCheck < drawsPerClockCheck) return;
    polling.drawsSinceClockCheck = 0;
    if (sdlMicroseconds() - display.lastPresentUs < frameIntervalUs) return;
    pumpEvents();
    presentIfDue();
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
    display.renderer = SDL_CreateRenderer(display.window, -1, 0);
    if (display.renderer == nullptr) {
        destroyDisplay();
        return false;
    }
    display.pointer = createPointerTexture(display.renderer);
    SDL_RenderSetLogicalSize(display.renderer, pictureWidth, pictureHeight);
    SDL_RenderSetIntegerScale(display.renderer, SDL_TRUE);
    SDL_SetWindowMinimumSize(display.window, pictureWidth, pictureHeight);

    display.openingScale = fittingScale(display.window);
    SDL_SetWindowSize(display.window, pictureWidth * display.openingScale,
                      pictureHeight * display.openingScale);
    SDL_SetWindowPosition(display.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    SDL_ShowWindow(display.window);
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();

    display.uploaded = false;
    display.stale = true;
    display.lastPresentUs = 0;
    polling = Polling{};
    input.buttons = 0;
    pumpEvents();
    if (!preparePictureTexture()) {
        destroyDisplay();
        return false;
    }
    sdlPresentFrame();
    return true;
}

void backendCloseDisplay()
{
    if (display.window == nullptr) return;
    SDL_StopTextInput();
    destroyDisplay();
    input.buttons = 0;
}

// ---- Input -----------------------------------------------------------------

void backendPoll(ReadKind kind)
{
    if (display.window == nullptr) return;
    uint64_t now = sdlMicroseconds();
    bool tight = now - polling.lastReadUs < tightPollUs &&
                 surface.changes == polling.changesAtLastRead && !polling.waitedSinceRead;
    if (!tight) polling.idleSinceUs = now;
    // An event ends the wait at once, so a longer wait once the loop has
    // idled a while delays no click or key; it only saves wake-ups.
    int waitMs = now - polling.idleSinceUs < longIdleUs ? 1 : 3;
    // The wait pumps the events itself: when it saw none there is none.
    bool events = !tight || SDL_WaitEventTimeout(nullptr, waitMs) != 0;
    if (kind == ReadKind::mouseButtons) releaseSeenClicks();
    if (events) pumpEvents();
    presentIfDue();
    if (kind == ReadKind::mouseButtons) polling.unseenPresses = 0;
    polling.lastReadUs = sdlMicroseconds();
    polling.changesAtLastRead = surface.changes;
    polling.waitedSinceRead = false;
}

void backendWaitForKey()
{
    int waitMs = 10;
    if (display.renderer != nullptr && windowIsStale()) {
        uint64_t since = sdlMicroseconds() - display.lastPresentUs;
        uint64_t left = since >= frameIntervalUs ? 0 : frameIntervalUs - since;
        waitMs = std::clamp(static_cast<int>(left / 1000), 1, 10);
    }
    waitForEvent(waitMs);
    pumpEvents();
    presentIfDue();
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
        int wx = 0, wy = 0;
        SDL_RenderLogicalToWindow(display.renderer, input.x + 0.5f, input.y + 0.5f, &wx, &wy);
        SDL_WarpMouseInWindow(display.window, wx, wy);
    }
    presentIfDue();
}

void backendPointerVisibilityChanged() { presentIfDue(); }

// ---- Clock -----------------------------------------------------------------

void backendDelay(unsigned ms)
{
    const uint64_t end = sdlMicroseconds() + static_cast<uint64_t>(ms) * 1000;
    for (;;) {
        pumpEvents();
        presentIfDue();
        uint64_t now = sdlMicroseconds();
        if (now >= end) break;
        uint64_t left = end - now;
        if (left > 2000) {
            // The bulk waits for events; the last millisecond is slept and
            // spun, which the event wait cannot time finely enough.
            uint64_t waitUs = left - 1000;
            if (display.renderer != nullptr && windowIsStale()) {
                uint64_t due = display.lastPresentUs + frameIntervalUs;
                waitUs = std::min(waitUs, due > now ? due - now : 0);
            }
            waitForEvent(std::max(1, static_cast<int>(waitUs / 1000)));
        } else if (left > 300) {
            sleepMicroseconds(left - 250);
        }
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

void backendExit(int)
{
    sdlCloseSpeaker();
    destroyDisplay();
    if (display.videoStarted) SDL_Quit();
    display.videoStarted = false;
    sdlFinishConsole();
}

void backendFileReplaced(const std::string &) {}
