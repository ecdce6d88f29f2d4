// SPDX-License-Identifier: GPL-3.0-or-later
// The SDL backend in a real window on a private X server: what is drawn
// through the graphics operations is what the window shows, keys and
// clicks sent through the X server arrive as the game reads them.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/speaker.h"
#include "platform/system.h"
#include "tests/sdl/xvfb_server.h"

namespace
{

XvfbServer server;
std::string skipReason;
std::string windowId;

std::string output(const std::string &command)
{
    std::string text;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return text;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, n);
    pclose(pipe);
    return text;
}

void xdotool(const std::string &arguments)
{
    ASSERT_EQ(std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str()), 0) << arguments;
}

// Lets the backend present whatever is due.
void settle()
{
    delayMs(60);
}

struct Shot {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    uint32_t at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0xBADBAD;
        const uint8_t *p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return (p[0] << 16) | (p[1] << 8) | p[2];
    }
    // The picture's pixel (x, y) wherever the window shows it.
    int scale() const { return std::min(width / 640, height / 480); }
    uint32_t picture(int x, int y) const
    {
        int s = std::max(scale(), 1);
        return at((width - 640 * s) / 2 + x * s, (height - 480 * s) / 2 + y * s);
    }
};

Shot screenshot()
{
    settle();
    Shot shot;
    std::string ppm = output("import -window " + windowId + " -depth 8 ppm:- 2>/dev/null");
    int maxValue = 0, used = 0;
    if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &shot.width, &shot.height, &maxValue, &used) != 3)
        return Shot{};
    size_t size = static_cast<size_t>(shot.width) * shot.height * 3;
    if (maxValue != 255 || ppm.size() < used + 1 + size) return Shot{};
    shot.rgb.assign(ppm.begin() + used + 1, ppm.begin() + used + 1 + size);
    return shot;
}

std::vector<int> readKeys(size_t count)
{
    std::vector<int> codes;
    uint64_t end = sdlMicroseconds() + 3000000;
    while (codes.size() < count && sdlMicroseconds() < end) {
        if (keyWaiting()) {
            codes.push_back(getKey());
        } else {
            delayMs(1);
        }
    }
    // Long enough for a surplus code to show up.
    delayMs(count == 0 ? 300 : 50);
    while (keyWaiting())
        codes.push_back(getKey());
    return codes;
}

// The first button mask other than 0 within a few seconds.
int awaitButtons()
{
    uint64_t end = sdlMicroseconds() + 3000000;
    while (sdlMicroseconds() < end) {
        int buttons = mouseButtons();
        if (buttons != 0) return buttons;
    }
    return 0;
}

void awaitRelease()
{
    uint64_t end = sdlMicroseconds() + 3000000;
    while (mouseButtons() != 0 && sdlMicroseconds() < end) {
    }
}

class SdlWindow : public testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        for (const char *tool : {"Xvfb", "xdotool", "import"}) {
            if (!programInstalled(tool)) {
                skipReason = std::string(tool) + " is not installed";
                return;
            }
        }
        if (!startXvfb(server)) {
            skipReason = "Xvfb does not start";
            return;
        }
        sdlStartBackend();
        InitGraph(KORVELIN_SOURCE_DIR "/data/");
        if (GraphResult() == grFileNotFound) {
            // Without the font file the display still opens for the
            // drawing these tests need.
            ASSERT_TRUE(backendOpenDisplay());
            surfaceReset();
        }
        ASSERT_NE(GraphResult(), grNotDetected);
        mouseReset();
        settle();
        windowId = output("xdotool search --sync --name '^Korvelin$' 2>/dev/null");
        windowId = windowId.substr(0, windowId.find('\n'));
        ASSERT_FALSE(windowId.empty());
        xdotool("windowfocus " + windowId);
        settle();
    }
    static void TearDownTestSuite() { stopXvfb(server); }

    void SetUp() override
    {
        if (!skipReason.empty()) GTEST_SKIP() << skipReason;
        ASSERT_NE(sdlWindow(), nullptr);
        flushKeys();
        while (input.visibility < 0)
            mouseShow();
        mouseHide();
    }
};

TEST_F(SdlWindow, OpensTitledAtTheLargestWholeScale)
{
    // The private screen is 1280 x 1024 and has no window frames.
    EXPECT_EQ(sdlOpeningScale(), 2);
    Shot shot = screenshot();
    EXPECT_EQ(shot.width, 1280);
    EXPECT_EQ(shot.height, 960);
}

TEST_F(SdlWindow, ShowsThePictureExactlyAndCrisp)
{
    ClearViewPort();
    SetFillStyle(solidFill, 4);
    Bar(10, 10, 109, 59);
    SetFillStyle(solidFill, 14);
    Bar(600, 400, 639, 479);
    SetColor(15);
    Line(0, 200, 639, 200);
    PutPixel(320, 300, 1);
    SetFillStyle(ltBkSlashFill, 2);
    Bar(200, 220, 300, 280);

    Shot shot = screenshot();
    ASSERT_EQ(shot.scale(), 2);
    std::vector<uint32_t> expected(640 * 480);
    surfaceToRgb(expected.data());
    int wrong = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            uint32_t want = expected[y * 640 + x];
            // Every window pixel of a picture pixel, not just one of them.
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    if (shot.at(2 * x + dx, 2 * y + dy) != want) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(shot.picture(10, 10), 0xAA0000u);
    EXPECT_EQ(shot.picture(109, 59), 0xAA0000u);
    EXPECT_EQ(shot.picture(110, 59), 0x000000u);
    EXPECT_EQ(shot.picture(639, 479), 0xFFFF55u);
    EXPECT_EQ(shot.picture(320, 200), 0xFFFFFFu);
    EXPECT_EQ(shot.picture(320, 300), 0x0000AAu);
}

// Window pixels that differ from the picture at scale 2, the window's
// whole area.
int wrongPixels(const Shot &shot)
{
    if (shot.width != 1280 || shot.height != 960) return -1;
    std::vector<uint32_t> expected(640 * 480);
    surfaceToRgb(expected.data());
    int wrong = 0;
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 1280; ++x)
            if (shot.at(x, y) != expected[(y / 2) * 640 + x / 2]) ++wrong;
    return wrong;
}

// Frames after the first send only what changed: scattered changes in many
// rows and columns, a change undone within a frame, and blocks moved like a
// flying tile all end up exactly as the picture is.
TEST_F(SdlWindow, ChangedPartsShowExactlyFrameAfterFrame)
{
    ClearViewPort();
    SetFillStyle(solidFill, 1);
    Bar(0, 0, 639, 479);
    ASSERT_EQ(wrongPixels(screenshot()), 0);

    for (int i = 0; i < 40; ++i)
        PutPixel((i * 97) % 640, i * 12, 2 + i % 13);
    PutPixel(639, 479, 14);
    PutPixel(0, 0, 4);
    PutPixel(300, 300, 5);
    PutPixel(300, 300, 1);
    EXPECT_EQ(wrongPixels(screenshot()), 0);

    std::vector<uint8_t> tile(ImageSize(0, 0, 23, 23)), behind(ImageSize(0, 0, 23, 23));
    SetFillStyle(solidFill, 4);
    Bar(10, 400, 33, 423);
    GetImage(10, 400, 33, 423, tile.data());
    for (int x = 40; x < 400; x += 45) {
        GetImage(x, 420, x + 23, 443, behind.data());
        PutImage(x, 420, tile.data(), 0);
        settle();
        PutImage(x, 420, behind.data(), 0);
    }
    EXPECT_EQ(wrongPixels(screenshot()), 0);
}

// The pointer drawn over changing parts of the picture, moved and hidden,
// leaves nothing of itself behind.
TEST_F(SdlWindow, PointerLeavesNoTrail)
{
    SetFillStyle(solidFill, 1);
    Bar(0, 0, 639, 479);
    mouseShow();
    for (int x = 100; x < 400; x += 7) {
        mouseMoveTo(x, 150 + x / 5);
        if (x % 3 == 0) PutPixel(x + 2, 152 + x / 5, 14);
        delayMs(5);
    }
    // Drawn over while shown: the arrow stays on top.
    SetFillStyle(solidFill, 2);
    Bar(380, 200, 460, 260);
    mouseMoveTo(400, 220);
    Shot shot = screenshot();
    EXPECT_EQ(shot.picture(400, 220), 0x000000u);
    EXPECT_EQ(shot.picture(401, 222), 0xFFFFFFu);
    EXPECT_EQ(shot.picture(420, 250), 0x00AA00u);
    mouseHide();
    EXPECT_EQ(wrongPixels(screenshot()), 0);
}

TEST_F(SdlWindow, PaletteChangeShowsWithoutRedraw)
{
    ClearViewPort();
    SetFillStyle(solidFill, 4);
    Bar(100, 100, 199, 149);
    EXPECT_EQ(screenshot().picture(150, 120), 0xAA0000u);

    SetRGBPalette(4, 0, 63, 0);
    Shot shot = screenshot();
    EXPECT_EQ(shot.picture(150, 120), 0x00FF00u);
    EXPECT_EQ(shot.picture(50, 50), 0x000000u);
    EXPECT_EQ(GetPixel(150, 120), 4);
    SetRGBPalette(4, 42, 0, 0);
    EXPECT_EQ(screenshot().picture(150, 120), 0xAA0000u);
}

TEST_F(SdlWindow, PointerIsDrawnOverThePictureNeverIntoIt)
{
    SetFillStyle(solidFill, 1);
    Bar(0, 0, 639, 479);
    mouseMoveTo(100, 100);
    mouseShow();
    Shot shot = screenshot();
    EXPECT_EQ(shot.picture(100, 100), 0x000000u); // the tip's outline
    EXPECT_EQ(shot.picture(101, 102), 0xFFFFFFu); // the arrow's face
    EXPECT_EQ(shot.picture(101, 100), 0x0000AAu); // beside the tip
    EXPECT_EQ(shot.picture(100, 130), 0x0000AAu); // below the arrow
    // Drawn at the picture's scale: both window pixels of the tip are outline.
    EXPECT_EQ(shot.at(201, 201), 0x000000u);
    EXPECT_EQ(GetPixel(100, 100), 1);
    EXPECT_EQ(GetPixel(101, 102), 1);

    mouseHide();
    shot = screenshot();
    EXPECT_EQ(shot.picture(100, 100), 0x0000AAu);
    EXPECT_EQ(shot.picture(101, 102), 0x0000AAu);
}

TEST_F(SdlWindow, KeysArriveAsPcCodes)
{
    struct Case {
        const char *key;
        std::vector<int> codes;
    };
    const std::vector<Case> cases = {
        {"a", {'a'}},       {"shift+a", {'A'}},  {"7", {'7'}},        {"space", {' '}},
        {"Return", {13}},   {"KP_Enter", {13}},  {"BackSpace", {8}},  {"Tab", {9}},
        {"Escape", {27}},   {"Up", {0, 72}},     {"Down", {0, 80}},   {"Left", {0, 75}},
        {"Right", {0, 77}}, {"Home", {0, 71}},   {"End", {0, 79}},    {"Prior", {0, 73}},
        {"Next", {0, 81}},  {"Insert", {0, 82}}, {"Delete", {0, 83}}, {"F1", {0, 59}},
        {"F10", {0, 68}},   {"F11", {0, 133}},   {"F12", {0, 134}},   {"shift_L", {}},
    };
    for (const Case &c : cases) {
        xdotool(std::string("key --clearmodifiers ") + c.key);
        std::vector<int> codes = readKeys(c.codes.size());
        EXPECT_EQ(codes, c.codes) << c.key;
    }
}

TEST_F(SdlWindow, AltEnterTogglesFullscreenAndIsNoKey)
{
    ClearViewPort();
    SetFillStyle(solidFill, 4);
    Bar(0, 0, 639, 479);
    xdotool("key alt+Return");
    EXPECT_EQ(readKeys(0), std::vector<int>{});
    // How the screen looks in full screen is the window manager's affair;
    // there is none on the private server.
    EXPECT_TRUE(SDL_GetWindowFlags(sdlWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP);

    xdotool("key alt+Return");
    EXPECT_EQ(readKeys(0), std::vector<int>{});
    EXPECT_FALSE(SDL_GetWindowFlags(sdlWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    Shot shot = screenshot();
    EXPECT_EQ(shot.width, 1280);
    EXPECT_EQ(shot.height, 960);
    EXPECT_EQ(shot.at(0, 0), 0xAA0000u);
}

TEST_F(SdlWindow, ClicksArriveAtPicturePixels)
{
    struct Case {
        int x, y, button, mask;
    };
    for (Case c :
         {Case{123, 45, 1, 1}, Case{639, 479, 1, 1}, Case{0, 0, 3, 2}, Case{320, 240, 2, 4}}) {
        // The middle of the window pixels that show the picture pixel.
        xdotool("mousemove --window " + windowId + " " + std::to_string(2 * c.x + 1) + " " +
                std::to_string(2 * c.y + 1) + " click " + std::to_string(c.button));
        EXPECT_EQ(awaitButtons(), c.mask) << c.x << "," << c.y;
        EXPECT_EQ(mouseX(), c.x);
        EXPECT_EQ(mouseY(), c.y);
        awaitRelease();
        EXPECT_EQ(mouseButtons(), 0);
    }
}

// A quick click and the pointer moved on, all before the program reads (as
// while it plays a sound): every test of the pass that sees the click sees
// it where it was made; after the pass the button is up and the reads
// follow the pointer.
TEST_F(SdlWindow, AQuickClickIsSeenWhereItWasMadeThroughItsPass)
{
    delayMs(6);
    xdotool("mousemove --window " + windowId + " 401 301 click 1 mousemove --window " + windowId +
            " 101 81");
    delayMs(200);
    for (int test = 1; test <= 3; ++test) {
        EXPECT_EQ(mouseButtons(), 1) << "test " << test;
        EXPECT_EQ(mouseX(), 200) << "test " << test;
        EXPECT_EQ(mouseY(), 150) << "test " << test;
    }
    delayMs(6);
    EXPECT_EQ(mouseButtons(), 0);
    EXPECT_EQ(mouseX(), 50);
    EXPECT_EQ(mouseY(), 40);
}

TEST_F(SdlWindow, ResizedWindowKeepsTheAspectInTheMiddle)
{
    ClearViewPort();
    SetFillStyle(solidFill, 4);
    Bar(0, 0, 639, 479);
    xdotool("windowsize " + windowId + " 1000 900");
    Shot shot = screenshot();
    ASSERT_EQ(shot.width, 1000);
    ASSERT_EQ(shot.height, 900);
    // Scale 1, centred: bars of 180 pixels left and right, 210 above and below.
    EXPECT_EQ(shot.at(180, 210), 0xAA0000u);
    EXPECT_EQ(shot.at(819, 689), 0xAA0000u);
    EXPECT_EQ(shot.at(179, 210), 0x000000u);
    EXPECT_EQ(shot.at(180, 209), 0x000000u);
    EXPECT_EQ(shot.at(820, 689), 0x000000u);

    xdotool("mousemove --window " + windowId + " 230 250 click 1");
    EXPECT_EQ(awaitButtons(), 1);
    EXPECT_EQ(mouseX(), 50);
    EXPECT_EQ(mouseY(), 40);
    awaitRelease();
    // A small change after the resize goes where the picture now is.
    PutPixel(320, 240, 14);
    EXPECT_EQ(screenshot().at(180 + 320, 210 + 240), 0xFFFF55u);
    // Over the bars the pointer stays at the picture's edge.
    xdotool("mousemove --window " + windowId + " 5 5");
    settle();
    EXPECT_EQ(mouseX(), 0);
    EXPECT_EQ(mouseY(), 0);

    xdotool("windowsize " + windowId + " 1280 960");
    EXPECT_EQ(screenshot().scale(), 2);
}

TEST_F(SdlWindow, MovingThePointerMovesTheRealOne)
{
    xdotool("mousemove --window " + windowId + " 100 100");
    settle();
    mouseMoveTo(300, 200);
    settle();
    EXPECT_EQ(mouseX(), 300);
    EXPECT_EQ(mouseY(), 200);
    std::string where = output("xdotool getmouselocation --shell 2>/dev/null");
    int ox = 0, oy = 0;
    std::string geometry = output("xdotool getwindowgeometry --shell " + windowId + " 2>/dev/null");
    std::sscanf(geometry.substr(geometry.find("X=")).c_str(), "X=%d", &ox);
    std::sscanf(geometry.substr(geometry.find("Y=")).c_str(), "Y=%d", &oy);
    int x = 0, y = 0;
    std::sscanf(where.substr(where.find("X=")).c_str(), "X=%d", &x);
    std::sscanf(where.substr(where.find("Y=")).c_str(), "Y=%d", &y);
    EXPECT_EQ((x - ox) / 2, 300);
    EXPECT_EQ((y - oy) / 2, 200);
}

TEST_F(SdlWindow, TonesPlayAndStopWhileTheProgramWaits)
{
    // The test runs with SDL's dummy driver, whose audio thread plays the
    // voice like a sound card's would.
    const char *driver = std::getenv("SDL_AUDIODRIVER");
    if (driver != nullptr && std::string(driver) == "dummy") {
        EXPECT_TRUE(sdlSpeakerOpen());
    }
    // With or without an audio device the waits keep their length.
    for (int hz : {2000, 105, 0, 800}) {
        uint64_t start = sdlMicroseconds();
        toneOn(hz);
        delayMs(30);
        toneOff();
        delayMs(10);
        EXPECT_GE(sdlMicroseconds() - start, 40000u);
    }
}

// A polling loop left alone until the speaker rests, or a few seconds more
// than that takes.
bool idleUntilTheSpeakerRests()
{
    uint64_t end = sdlMicroseconds() + 6000000;
    while (!sdlSpeakerResting() && sdlMicroseconds() < end) {
        keyWaiting();
        mouseButtons();
    }
    return sdlSpeakerResting();
}

TEST_F(SdlWindow, ALongIdleRestsTheSilentSpeakerUntilAKeyOrATone)
{
    if (!sdlSpeakerOpen()) GTEST_SKIP() << "no audio device";
    // A tone that sounds through the idling is never cut.
    toneOn(440);
    uint64_t end = sdlMicroseconds() + 4000000;
    while (sdlMicroseconds() < end)
        keyWaiting();
    EXPECT_FALSE(sdlSpeakerResting());
    toneOff();
    ASSERT_TRUE(idleUntilTheSpeakerRests());

    xdotool("key --clearmodifiers a");
    EXPECT_EQ(readKeys(1), std::vector<int>{'a'});
    EXPECT_FALSE(sdlSpeakerResting());

    ASSERT_TRUE(idleUntilTheSpeakerRests());
    toneOn(800);
    EXPECT_FALSE(sdlSpeakerResting());
    delayMs(30);
    toneOff();
}

// The end of the program closes the device, which waits for the audio
// thread: a resting one must not keep it waiting for ever.
TEST_F(SdlWindow, EndingWhileTheSpeakerRestsEndsWithZero)
{
    if (!sdlSpeakerOpen()) GTEST_SKIP() << "no audio device";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (!idleUntilTheSpeakerRests()) std::_Exit(3);
            // A hang ends by the alarm's signal instead.
            alarm(20);
            exitProgram(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(SdlWindow, ClosingTheWindowEndsTheProgramWithZero)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SDL_Event close{};
            close.type = SDL_WINDOWEVENT;
            close.window.event = SDL_WINDOWEVENT_CLOSE;
            close.window.windowID = SDL_GetWindowID(sdlWindow());
            SDL_PushEvent(&close);
            mouseButtons();
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
            delayMs(20);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
