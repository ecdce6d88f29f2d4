// SPDX-License-Identifier: GPL-3.0-or-later
// The headless machine: its virtual clock, input, logs, console, picture
// files and script, and the game record written beside it.
#include "game/record.h"
#include "game/state.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/headless/headless.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/speaker.h"
#include "platform/system.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace
{

// Runs the platform calls and the game record against the headless machine and checks its clock,
// logs, console rows, trace, pictures and script. Time is virtual: only delays and reads move it,
// so the expected times are exact, and one more read in a test shifts every later time. The
// machine's state is global, which is why the fixture resets it before each test; the record tests
// have a fixture of their own with a temporary file and fixed players. Tests in which the program
// ends run it in a child process through EXPECT_EXIT and then read the status, the messages or the
// file it left.
class Headless : public ::testing::Test
{
  protected:
    void SetUp() override { headlessReset(); }
};

std::string readFile(const std::string &path)
{
    // Binary mode keeps line ends and picture bytes exactly as written. A file that cannot be
    // opened gives an empty string, so the comparison that follows fails rather than this helper.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string tempPath(const std::string &name)
{
    return processScratchPath(name);
}

// ---- Clock ---------------------------------------------------------------

TEST_F(Headless, DelaysCostNothingAndEveryReadAddsAQuantum)
{
    EXPECT_EQ(headlessNowMs(), 0u);
    delayMs(250);
    EXPECT_EQ(headlessNowMs(), 250u);
    // The keyboard check and the three mouse calls cost one quantum each. The time read below is
    // the fifth, and it already includes its own quantum: 255 ms after noon reads as 25
    // hundredths, cut down and not rounded.
    mouseButtons();
    mouseX();
    mouseY();
    keyWaiting();
    EXPECT_EQ(headlessNowMs(), 250u + 4 * headlessQuantumMs);
    const TimeOfDay t = timeOfDay();
    EXPECT_EQ(headlessNowMs(), 250u + 5 * headlessQuantumMs);
    EXPECT_EQ(t.hours, 12);
    EXPECT_EQ(t.minutes, 0);
    EXPECT_EQ(t.seconds, 0);
    EXPECT_EQ(t.hundredths, 25);
}

TEST_F(Headless, GetKeyLetsTimePassWhileItWaits)
{
    // The hook runs after the read has moved the clock and before the queue is looked at, so the
    // key pushed at 40 ms is returned by that same read. If waiting cost no time, 40 would never
    // come and getKey would not return.
    headlessOnRead = [](ReadKind kind) {
        if (kind == ReadKind::keyboard && headlessNowMs() == 40) headlessPushKey('x');
    };
    EXPECT_EQ(getKey(), 'x');
    EXPECT_EQ(headlessNowMs(), 40u);
}

// A start text and the date and time expected 10 ms after it.
struct RollOver {
    const char *start;
    int year, month, day, hours, minutes, seconds, hundredths;
};

// Each start is read back 10 ms later: 9 ms of delay and the read's quantum.
TEST_F(Headless, TheDateRollsOverAtMidnight)
{
    // 2028 is a leap year, so 28 February is followed by the 29th. 2027 is not, nor is 2100, which
    // divides by 100 but not by 400. The first and last rows stay within their day and check the
    // carry into hundredths and hours alone.
    const RollOver cases[] = {
        {"2026-01-01 12:00:00.00", 2026, 1, 1, 12, 0, 0, 1},
        {"2026-12-31 23:59:59.99", 2027, 1, 1, 0, 0, 0, 0},
        {"2028-02-28 23:59:59.99", 2028, 2, 29, 0, 0, 0, 0},
        {"2027-02-28 23:59:59.99", 2027, 3, 1, 0, 0, 0, 0},
        {"2100-02-28 23:59:59.99", 2100, 3, 1, 0, 0, 0, 0},
        {"2026-04-30 23:59:59.99", 2026, 5, 1, 0, 0, 0, 0},
        {"2026-06-15 09:59:59.99", 2026, 6, 15, 10, 0, 0, 0},
    };
    for (const RollOver &c : cases) {
        SCOPED_TRACE(c.start);
        // The date and the time, each read 9 ms after a fresh start.
        auto fromTheStart = [&](auto read) {
            // The start is set again for each read: two reads in a row would lie a quantum apart,
            // and the second would no longer be at exactly 10 ms.
            EXPECT_TRUE(headlessSetStart(c.start));
            delayMs(9);
            return read();
        };
        const CalendarDate d = fromTheStart(todayDate);
        EXPECT_EQ(d.year, c.year);
        EXPECT_EQ(d.month, c.month);
        EXPECT_EQ(d.day, c.day);
        const TimeOfDay t = fromTheStart(timeOfDay);
        EXPECT_EQ(t.hours, c.hours);
        EXPECT_EQ(t.minutes, c.minutes);
        EXPECT_EQ(t.seconds, c.seconds);
        EXPECT_EQ(t.hundredths, c.hundredths);
    }
}

TEST_F(Headless, MalformedStartsAreRefused)
{
    // Refused are days their month does not have, months 0 and 13, hour 24, minute 60, a one-digit
    // month, missing hundredths, a T between date and time, and a trailing blank. The accepted
    // start below is the last hundredth of a real leap day.
    for (const char *start :
         {"", "2026-02-30 12:00:00.00", "2026-02-29 12:00:00.00", "2026-13-01 12:00:00.00",
          "2026-00-10 12:00:00.00", "2026-01-01 24:00:00.00", "2026-01-01 12:60:00.00",
          "2026-1-01 12:00:00.00", "2026-01-01 12:00:00", "2026-01-01T12:00:00.00",
          "2026-01-01 12:00:00.00 "}) {
        EXPECT_FALSE(headlessSetStart(start)) << start;
    }
    EXPECT_TRUE(headlessSetStart("2024-02-29 23:59:59.99"));
}

// ---- Input and logs ------------------------------------------------------

TEST_F(Headless, PushedKeysComeInOrderAndFlushDropsThem)
{
    // An extended key is two codes, 0 and then its scan code, and getKey hands out one at a time.
    // After the 0 has been taken the 72 still waits, and the flush must drop it together with the
    // 'b'.
    headlessPushKey('a');
    headlessPushKey(0);
    headlessPushKey(72);
    EXPECT_TRUE(keyWaiting());
    EXPECT_EQ(getKey(), 'a');
    EXPECT_EQ(getKey(), 0);
    EXPECT_TRUE(keyWaiting());
    headlessPushKey('b');
    flushKeys();
    EXPECT_FALSE(keyWaiting());
}

TEST_F(Headless, PointerAndButtonsAreWhatTheTestSets)
{
    // After a reset the pointer stands in the middle of the 640 by 480 screen.
    EXPECT_EQ(mouseX(), 320);
    EXPECT_EQ(mouseY(), 240);
    EXPECT_EQ(mouseVisibility(), -1);
    headlessSetPointer(17, 400);
    // Buttons are bits: 1 is left, 2 right and 4 middle, so 3 is left and right together.
    headlessSetButtons(3);
    EXPECT_EQ(mouseX(), 17);
    EXPECT_EQ(mouseY(), 400);
    EXPECT_EQ(mouseButtons(), 3);
}

TEST_F(Headless, TonesAreLoggedWhenTheyStop)
{
    delayMs(10);
    toneOn(440);
    delayMs(100);
    toneOn(880); // replaces the first, which stops here
    delayMs(50);
    toneOff();
    toneOff();
    // A tone is logged when it ends, with the time it began: 440 Hz from 10 for 100 ms, then 880
    // Hz from 110 for 50 ms. The second toneOff finds nothing sounding and adds no entry.
    ASSERT_EQ(headlessTones().size(), 2u);
    EXPECT_EQ(headlessTones()[0].t, 10u);
    EXPECT_EQ(headlessTones()[0].hz, 440);
    EXPECT_EQ(headlessTones()[0].ms, 100u);
    EXPECT_EQ(headlessTones()[1].t, 110u);
    EXPECT_EQ(headlessTones()[1].hz, 880);
    EXPECT_EQ(headlessTones()[1].ms, 50u);
}

TEST_F(Headless, ExitEndsASoundingToneAndWritesTheExitLast)
{
    // The path is worked out before the exit block, since the child process writes the file and
    // this one reads it after the child has ended.
    const std::string path = tempPath("exit_trace.json");
    EXPECT_EXIT(
        {
            headlessSetTrace(std::fopen(path.c_str(), "w"));
            delayMs(5);
            toneOn(300);
            delayMs(20);
            exitProgram(7);
        },
        ::testing::ExitedWithCode(7), "");
    // A delay's line carries the time it began. The tone also began at 5, but its length is known
    // only when the exit cuts it off at 25, so its line comes after the second delay and just
    // before the exit's.
    EXPECT_EQ(readFile(path), "{\"t\":0,\"ev\":\"delay\",\"ms\":5}\n"
                              "{\"t\":5,\"ev\":\"delay\",\"ms\":20}\n"
                              "{\"t\":5,\"ev\":\"tone\",\"hz\":300,\"ms\":20}\n"
                              "{\"t\":25,\"ev\":\"exit\",\"status\":7}\n");
}

// The fuzz targets come back from the program's end through the handler; a
// handler that returns lets the process end with the program's status.
TEST_F(Headless, AnExitHandlerGetsTheStatusFirstAndIsClearedByTheReset)
{
    // Throwing carries the status out of exitProgram to the catch below, so the test's own process
    // goes on.
    headlessExitHandler = [](int status) { throw status; };
    int caught = 0;
    try {
        exitProgram(106);
    } catch (int status) {
        caught = status;
    }
    EXPECT_EQ(caught, 106);
    headlessReset();
    EXPECT_EQ(headlessExitHandler, nullptr);
    // The child ends with 104 although the handler returned, so a handler that only wants to look
    // at the status need not end the process itself.
    EXPECT_EXIT(
        {
            headlessExitHandler = [](int) {};
            exitProgram(104);
        },
        ::testing::ExitedWithCode(104), "");
}

TEST_F(Headless, TraceEscapesTextsAndGivesRegistersAsStored)
{
    const std::string path = tempPath("text_trace.json");
    EXPECT_EXIT(
        {
            headlessSetTrace(std::fopen(path.c_str(), "w"));
            backendTextDrawn(3, 4, 15, 0, "a\"b\\c\n\xcd");
            surface.registers[20][0] = 1;
            surface.registers[20][1] = 2;
            surface.registers[20][2] = 63;
            backendRegisterWritten(20);
            backendConsoleWrite(5, 2, 31, "Hi");
            exitProgram(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(readFile(path),
              "{\"t\":0,\"ev\":\"text\",\"x\":3,\"y\":4,\"colour\":15,\"size\":0,"
              "\"text\":\"a\\\"b\\\\c\\u000a\\u00cd\"}\n"
              "{\"t\":0,\"ev\":\"palette\",\"register\":20,\"rgb\":[1,2,63]}\n"
              "{\"t\":0,\"ev\":\"console\",\"row\":2,\"col\":5,\"colour\":31,\"text\":\"Hi\"}\n"
              "{\"t\":0,\"ev\":\"exit\",\"status\":0}\n");
}

TEST_F(Headless, TextsAreLoggedWithTheirTime)
{
    delayMs(12);
    // The arguments are x, y, colour and size. Drawing does not move the clock, so the entry's
    // time is the 12 ms of the delay.
    backendTextDrawn(10, 20, 14, 4, "PASS");
    ASSERT_EQ(headlessTexts().size(), 1u);
    const HeadlessText &text = headlessTexts()[0];
    EXPECT_EQ(text.t, 12u);
    EXPECT_EQ(text.x, 10);
    EXPECT_EQ(text.y, 20);
    EXPECT_EQ(text.colour, 14);
    EXPECT_EQ(text.size, 4);
    EXPECT_EQ(text.text, "PASS");
}

TEST_F(Headless, ResetEmptiesEverything)
{
    // Each kind of state is disturbed first, so that the checks after the reset cannot pass merely
    // because nothing had changed.
    delayMs(5);
    toneOn(100);
    toneOff();
    headlessPushKey('a');
    headlessSetButtons(1);
    headlessSetDisplayAvailable(false);
    backendTextDrawn(0, 0, 1, 1, "x");
    backendConsoleWrite(1, 1, 7, "x");
    headlessOnRead = [](ReadKind) {};
    ASSERT_TRUE(headlessSetStart("2030-05-06 07:08:09.10"));
    headlessReset();
    const CalendarDate d = todayDate();
    // Year, month and day are packed into one number: 2026 * 10000 + 1 * 100 + 1 = 20260101, the
    // default start date.
    EXPECT_EQ(d.year * 10000 + d.month * 100 + d.day, 20260101);
    EXPECT_EQ(timeOfDay().hours, 12);
    // The date and time reads above moved the clock by a quantum each, so a second reset is needed
    // before it can be compared with 0.
    headlessReset();
    EXPECT_EQ(headlessNowMs(), 0u);
    EXPECT_TRUE(input.keys.empty());
    EXPECT_EQ(input.buttons, 0);
    EXPECT_TRUE(backendOpenDisplay());
    EXPECT_TRUE(headlessTones().empty());
    EXPECT_TRUE(headlessTexts().empty());
    EXPECT_TRUE(headlessConsoleRows().empty());
    EXPECT_EQ(headlessConsoleRow(1), "");
    EXPECT_FALSE(headlessOnRead);
}

// ---- Console -------------------------------------------------------------

TEST_F(Headless, ConsoleRowsArePlainTextOneForEachRowWrittenOn)
{
    backendConsoleWrite(1, 24, 7, std::string(3, char(205)));
    backendConsoleWrite(30, 25, 7, "File ");
    backendConsoleWrite(35, 25, 15, "N");
    backendConsoleWrite(36, 25, 7, "OT");
    // Only rows that were written on are listed. Code 205 comes back as the double line U+2550,
    // the three pieces on row 25 join whatever their colours, and the 29 blanks stand for the
    // columns before column 30.
    EXPECT_EQ(headlessConsoleRows(), (std::vector<std::string>{
                                         "\u2550\u2550\u2550",
                                         std::string(29, ' ') + "File NOT",
                                     }));
    // Clearing runs from the given column to the end of the row. "File" starts at column 30, so
    // column 33 is its "e" and "Fil" is left, with no trailing blanks.
    backendConsoleClearLine(33, 25);
    EXPECT_EQ(headlessConsoleRow(25), std::string(29, ' ') + "Fil");
    EXPECT_EQ(headlessConsoleRows().back(), std::string(29, ' ') + "Fil");
    // Every row moves up by one: the double lines from 24 to 23 and "Fil" from 25 to 24. With the
    // new text on row 25 that makes the three rows counted below.
    backendConsoleScroll();
    EXPECT_EQ(headlessConsoleRow(24), std::string(29, ' ') + "Fil");
    EXPECT_EQ(headlessConsoleRow(25), "");
    // The row has 80 columns, so only "a" and "b" fit from column 79; the rest is dropped and does
    // not wrap.
    backendConsoleWrite(79, 25, 7, "abc"); // cut at the right edge
    EXPECT_EQ(headlessConsoleRow(25), std::string(78, ' ') + "ab");
    EXPECT_EQ(headlessConsoleRows().size(), 3u);
    backendConsoleClear();
    EXPECT_EQ(headlessConsoleRow(24), "");
}

TEST_F(Headless, ConsoleLinesComeFromTheTestThenEndOfInput)
{
    // An empty string is a line on which only Enter was typed, and reading it succeeds. Only a
    // used-up list gives false, the end of input. "junk" shows that a successful read replaces
    // what the string held.
    headlessSetConsoleInput({"C:\\KORV\\", ""});
    std::string line = "junk";
    EXPECT_TRUE(backendConsoleReadLine(line));
    EXPECT_EQ(line, "C:\\KORV\\");
    EXPECT_TRUE(backendConsoleReadLine(line));
    EXPECT_EQ(line, "");
    EXPECT_FALSE(backendConsoleReadLine(line));
}

TEST_F(Headless, TheTypedLineIsEchoedAfterThePrompt)
{
    headlessSetConsoleInput({"C:\\KORV\\"});
    textGoto(1, 23);
    textWrite("Enter New Directory:  ");
    // The read echoes the line behind the prompt and ends the row, so "next" starts on a row of
    // its own.
    EXPECT_EQ(textReadLine(40), "C:\\KORV\\");
    textWrite("next");
    EXPECT_EQ(headlessConsoleRows(), (std::vector<std::string>{
                                         "Enter New Directory:  C:\\KORV\\",
                                         "next",
                                     }));
}

TEST_F(Headless, TheDisplayCanBeMadeToFail)
{
    EXPECT_TRUE(backendOpenDisplay());
    headlessSetDisplayAvailable(false);
    EXPECT_FALSE(backendOpenDisplay());
}

// ---- PNG -----------------------------------------------------------------

uint32_t bigEndian(const std::string &bytes, size_t at)
{
    // PNG lengths and checksums, and the sum that ends a zlib stream, are stored with the highest
    // byte first. The cast to uint8_t keeps a byte above 127 from being widened as a negative
    // number. Four bytes must be there from at on.
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value = (value << 8) | uint8_t(bytes[at + i]);
    return value;
}

// The CRC-32 that PNG uses, worked out bit by bit from the low end, so the file is judged without
// any help from the code that wrote it.
uint32_t referenceCrc(const std::string &bytes)
{
    uint32_t c = 0xffffffffu;
    for (unsigned char byte : bytes) {
        c ^= byte;
        // 0u - (c & 1) is all ones when the low bit is set and 0 when it is not, so the polynomial
        // is mixed in only for a set bit.
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1)));
    }
    return ~c;
}

// Unpacks a PNG of stored deflate blocks, checking every checksum.
std::string unpackStoredPng(const std::string &png, uint32_t &width, uint32_t &height)
{
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    std::string zlib;
    size_t at = 8;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum: 12 bytes besides
    // the data. The checksum covers the type and the data but not the length.
    while (at + 12 <= png.size()) {
        const uint32_t length = bigEndian(png, at);
        const std::string type = png.substr(at + 4, 4);
        const std::string data = png.substr(at + 8, length);
        EXPECT_EQ(bigEndian(png, at + 8 + length), referenceCrc(type + data)) << type;
        if (type == "IHDR") {
            width = bigEndian(data, 0);
            height = bigEndian(data, 4);
            // The bytes after width and height mean 8 bits a sample, colour type 2 (RGB), and 0
            // for compression, filter method and interlace. The length 5 is given because the text
            // holds zero bytes and would otherwise end at the first one.
            EXPECT_EQ(data.substr(8), std::string("\x08\x02\x00\x00\x00", 5));
        }
        // The compressed stream may be split over several IDAT chunks at any byte, so they are
        // joined before any of it is unpacked.
        if (type == "IDAT") zlib += data;
        at += 12 + length;
        if (type == "IEND") break;
    }
    // The loop stops at IEND, so this fails if anything follows that chunk or if the file breaks
    // off early.
    EXPECT_EQ(at, png.size());
    EXPECT_EQ(uint8_t(zlib[0]) * 256 + uint8_t(zlib[1]), 0x7801);
    // A zlib header read as one number must divide by 31: 0x7801 is 30721, or 31 * 991.
    EXPECT_EQ((uint8_t(zlib[0]) * 256 + uint8_t(zlib[1])) % 31, 0);
    std::string raw;
    size_t pos = 2;
    bool last = false;
    while (!last) {
        // A stored block starts with 5 bytes: a flag byte whose lowest bit marks the last block,
        // then the length and its complement, both low byte first, unlike PNG's own numbers. The
        // complement check would catch a pos that had lost its place.
        last = zlib[pos] & 1;
        const unsigned len = uint8_t(zlib[pos + 1]) | uint8_t(zlib[pos + 2]) << 8;
        const unsigned nlen = uint8_t(zlib[pos + 3]) | uint8_t(zlib[pos + 4]) << 8;
        EXPECT_EQ(len ^ 0xffffu, nlen);
        raw += zlib.substr(pos + 5, len);
        pos += 5 + len;
    }
    // Adler-32 over the unpacked bytes: a sums the bytes from 1, b sums the values of a, both
    // modulo 65521. It is stored right after the last block, with b in the upper half, and nothing
    // may follow it.
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    EXPECT_EQ(bigEndian(zlib, pos), (b << 16) | a);
    EXPECT_EQ(pos + 4, zlib.size());
    return raw;
}

TEST_F(Headless, PngIsAValid640By480PictureThroughTheRegisters)
{
    surface.pixels[0][0] = 6;     // entry 6 -> register 20
    surface.pixels[479][639] = 9; // entry 9 -> register 57
    surface.registers[20][0] = 63;
    surface.registers[20][1] = 1;
    surface.registers[20][2] = 32;
    surface.registers[57][0] = 0;
    surface.registers[57][1] = 21;
    surface.registers[57][2] = 42;
    const std::string path = tempPath("picture.png");
    ASSERT_TRUE(headlessWritePng(path));
    uint32_t width = 0, height = 0;
    const std::string raw = unpackStoredPng(readFile(path), width, height);
    EXPECT_EQ(width, 640u);
    EXPECT_EQ(height, 480u);
    // Each of the 480 rows is one filter byte and 640 pixels of three bytes, 1921 bytes in all.
    // The + 1 in pixel() steps over the filter byte.
    ASSERT_EQ(raw.size(), 480u * (1 + 640 * 3));
    auto pixel = [&](int x, int y) {
        const size_t at = size_t(y) * (1 + 640 * 3) + 1 + size_t(x) * 3;
        return std::vector<int>{uint8_t(raw[at]), uint8_t(raw[at + 1]), uint8_t(raw[at + 2])};
    };
    // A 6-bit register value v becomes v * 4 + v / 16, which maps 63 to the full 255: 32 gives 128
    // + 2 = 130, and 21 gives 84 + 1 = 85.
    EXPECT_EQ(pixel(0, 0), (std::vector<int>{255, 4, 130}));
    EXPECT_EQ(pixel(639, 479), (std::vector<int>{0, 85, 170}));
    EXPECT_EQ(pixel(1, 0), (std::vector<int>{0, 0, 0})); // entry 0, register 0: black
    // Filter 0 leaves a row's bytes as they are. With any other filter, pixel() would read
    // differences and not colours.
    for (int y = 0; y < 480; ++y)
        EXPECT_EQ(raw[size_t(y) * (1 + 640 * 3)], 0) << y;
}

TEST_F(Headless, PngToAnUnwritablePlaceFails)
{
    EXPECT_FALSE(headlessWritePng("/nonexistent-dir/x.png"));
}

// ---- Script --------------------------------------------------------------

void load(const std::string &text)
{
    // ASSERT_TRUE leaves only this function when it fails, so the calling test goes on, without
    // its script.
    std::string error;
    ASSERT_TRUE(headlessLoadScript(text, error)) << error;
}

// Reads the keyboard until n codes came, noting the time of each.
std::vector<std::pair<uint64_t, int>> keysWithTimes(size_t n)
{
    std::vector<std::pair<uint64_t, int>> got;
    while (got.size() < n) {
        // The braces are evaluated from left to right, so the time noted is that of the keyWaiting
        // that saw the code, before getKey adds its own quantum. Asking for more codes than the
        // script gives would keep this loop polling.
        if (keyWaiting()) got.push_back({headlessNowMs(), getKey()});
    }
    return got;
}

// getKey is a read of its own, so a code read right after keyWaiting comes
// a quantum later; "pace 0" is a line of its own, applied after the old pace.
TEST_F(Headless, KeysComeAtKeyboardReadsNoFasterThanThePace)
{
    // Up gives both its codes at 200: keyWaiting sees the 0 there, getKey takes it at 201, and the
    // next keyWaiting sees the 72 at 202. Comments and blank lines use up no pace. "type" spaces
    // its letters like separate keys.
    load("key a\n# a comment\n\nkey Up\ntype hi\npace 0\nkey code 200\nkey Esc\n");
    const std::vector<std::pair<uint64_t, int>> expected = {
        {100, 'a'}, {200, 0}, {202, 72}, {300, 'h'}, {400, 'i'}, {500, 200}, {502, 27},
    };
    EXPECT_EQ(keysWithTimes(7), expected);
}

TEST_F(Headless, FlushKeysNeverDropsAKeyNotYetGiven)
{
    load("key a\nkey b\n");
    // Enough time passes for both keys, but with no keyboard read neither has been handed over.
    // The flush empties only the queue, so a program that flushes before it asks does not lose the
    // script's keys.
    delayMs(1000);
    flushKeys();
    EXPECT_EQ(getKey(), 'a');
    flushKeys();
    EXPECT_EQ(getKey(), 'b');
}

TEST_F(Headless, MouseLinesWaitForAMouseRead)
{
    load("move 10 20\nkey x\n");
    delayMs(500);
    EXPECT_FALSE(keyWaiting()); // the move is due but only a mouse read takes it
    EXPECT_EQ(mouseX(), 10);
    EXPECT_EQ(mouseY(), 20);
    // The key waits behind the move, so the pace of 100 ms has to pass once more, now from the
    // moment the move was taken.
    delayMs(100);
    EXPECT_TRUE(keyWaiting());
}

TEST_F(Headless, AClickStaysDownUntilAButtonReadHasSeenIt)
{
    load("click 30 40 right\n");
    delayMs(100);
    EXPECT_EQ(mouseX(), 30); // moves
    // The field is looked at directly, because a call to mouseButtons would itself be the read
    // that sees the click and lets it be released.
    EXPECT_EQ(input.buttons, 0);
    EXPECT_EQ(mouseY(), 40); // presses
    EXPECT_EQ(input.buttons, 2);
    EXPECT_EQ(mouseX(), 30); // still down: no button read has seen it
    EXPECT_FALSE(keyWaiting());
    EXPECT_EQ(input.buttons, 2);
    EXPECT_EQ(mouseButtons(), 2); // seen
    EXPECT_EQ(mouseButtons(), 0); // released
}

TEST_F(Headless, AClickPressedAtAButtonReadIsSeenAtOnce)
{
    load("click 1 2\ndown left+middle\nup\n");
    delayMs(100);
    EXPECT_EQ(mouseButtons(), 0); // moves
    EXPECT_EQ(mouseButtons(), 1); // presses, seen
    EXPECT_EQ(mouseButtons(), 0); // released
    // Each poll below costs 1 ms, so the loop ends at the very read where the "down" line falls
    // due, 100 ms after the release.
    const uint64_t released = headlessNowMs();
    while (mouseButtons() == 0) {
    }
    EXPECT_EQ(headlessNowMs(), released + 100);
    // Left is 1 and middle 4. Unlike a click, "down" holds until the "up" line, which is due after
    // another 100 ms.
    EXPECT_EQ(input.buttons, 5);
    delayMs(100);
    EXPECT_EQ(mouseButtons(), 0);
}

TEST_F(Headless, WaitHoldsBackTheNextLine)
{
    load("wait 1000\nkey z\n");
    const auto got = keysWithTimes(1);
    // The wait is taken at 100 and holds for 1000 ms; the key comes right at its end, at 1100,
    // with no further pace added.
    EXPECT_EQ(got[0], (std::pair<uint64_t, int>{1100, 'z'}));
}

TEST_F(Headless, ExpectTextGoesOnOnceTheTextIsDrawn)
{
    load("expect-text Ready\nkey k\n");
    delayMs(300);
    // This read at 301 takes up the expect line before its text exists. The text is found at the
    // next read, at 307, and the key follows a pace later, at 407.
    keyWaiting();
    backendTextDrawn(0, 0, 1, 4, "Ready");
    delayMs(5);
    const auto got = keysWithTimes(1);
    EXPECT_EQ(got[0], (std::pair<uint64_t, int>{407, 'k'}));
}

TEST_F(Headless, ExpectTextSeesTextsDrawnBeforeItsLine)
{
    load("expect-text A\nexpect-text B\nexpect-no-text A\nkey k\n");
    // Both texts are drawn before the first read. Finding A must therefore not use up B, and by
    // the third line the A already matched must no longer count.
    backendTextDrawn(0, 0, 1, 4, "A");
    backendTextDrawn(0, 0, 1, 4, "B");
    const auto got = keysWithTimes(1);
    EXPECT_EQ(got[0].second, 'k');
}

using ScriptDeathTest = Headless;

// Programs that only poll the keyboard or the mouse, until the script or
// the limit ends them.
void pollKeyboard()
{
    while (true)
        keyWaiting();
}
void pollMouse()
{
    while (true)
        mouseX();
}

TEST_F(ScriptDeathTest, StatusesOfTheScriptsEnds)
{
    // The limit set first (0: none), the script loaded (none when empty),
    // what the program then does, and how the run ends.
    const struct Ending {
        uint64_t limitMs;
        const char *script;
        void (*program)();
        // 122 is an expectation that failed, 123 the script's "end" line and 124 the limit. When
        // "expect-exit" is met the program's own status stands, and when the limit passes while it
        // still waits the result is 122, not 124.
        int status;
        // A regular expression looked for in what the child writes to stderr; an empty one matches
        // anything.
        const char *says;
    } endings[] = {
        {0, "expect-text Never\n", pollKeyboard, 122,
         "line 1: expect-text \"Never\": not drawn within 60 s"},
        {0, "expect-no-text Seen\n",
         [] {
             // The text is drawn before any read, so the script's line finds it already there. A
             // lambda without captures turns into the plain function pointer that program holds.
             backendTextDrawn(0, 0, 1, 4, "Seen");
             pollMouse();
         },
         122, "line 1: expect-no-text"},
        {0, "expect-pixel 5 6 3\n", pollMouse, 122,
         "line 1: expect-pixel 5 6 3: the pixel holds 0"},
        {0, "\nend\n", pollMouse, 123, ""},
        {5000, "", pollKeyboard, 124, "limit"},
        {0, "expect-exit 3\n", [] { exitProgram(3); }, 3, ""},
        {0, "expect-exit 3\n", [] { exitProgram(0); }, 122,
         "line 1: expect-exit 3: the program ended with 0"},
        {5000, "expect-exit 0\n", pollMouse, 122, "still ran when the limit passed"},
    };
    for (const Ending &e : endings) {
        SCOPED_TRACE(std::string("limit ") + std::to_string(e.limitMs) + ", script " + e.script);
        EXPECT_EXIT(
            {
                if (e.limitMs != 0) headlessSetLimitMs(e.limitMs);
                if (*e.script != '\0') load(e.script);
                e.program();
            },
            ::testing::ExitedWithCode(e.status), e.says);
    }
}

// The 60 s of an expect-text count from its line; the limit is exact.
TEST_F(ScriptDeathTest, TimeoutsStopAtTheirOwnMs)
{
    const std::string path = tempPath("timeout_trace.json");
    EXPECT_EXIT(
        {
            headlessSetTrace(std::fopen(path.c_str(), "w"));
            load("expect-text Never\n");
            delayMs(100);
            mouseX();
            backendTextDrawn(0, 0, 1, 4, "Other");
            delayMs(65000);
        },
        ::testing::ExitedWithCode(122), "drawn since the previous expect line: \"Other\"");
    std::string trace = readFile(path);
    // The line is taken by the mouse read at 101, so its 60000 ms end at 60101. The exit has to
    // come there, inside the 65000 ms delay and not at its end.
    EXPECT_NE(trace.find("{\"t\":60101,\"ev\":\"exit\",\"status\":122}\n"), std::string::npos)
        << trace;
}

TEST_F(Headless, MalformedLinesAreNamed)
{
    // Some lines are only just out of range: x 640, code 256, colour 16. Others lack an argument,
    // have one too many, begin with a blank or end in a "+" with no button after it.
    const char *scripts[] = {
        "key a\nkey Nope\n",
        "jump 1\n",
        "move 640 0\n",
        "move 1\n",
        "click 1 2 sideways\n",
        "wait -5\n",
        "wait\n",
        "pace x\n",
        "key code 256\n",
        "expect-pixel 1 2 16\n",
        "expect-exit\n",
        "end now\n",
        "up 1\n",
        "type\n",
        "expect-text\n",
        "shot\n",
        " key a\n",
        "key ab\n",
        "down left+\n",
    };
    for (const char *text : scripts) {
        std::string error;
        EXPECT_FALSE(headlessLoadScript(text, error)) << text;
        // rfind with position 0 matches only at the very start, so the message has to open with
        // the line's name.
        EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
    }
    std::string error;
    EXPECT_FALSE(headlessLoadScript("key a\n\n# x\nkey Nope\n", error));
    // Blank lines and comments count, so the number is the one an editor shows.
    EXPECT_EQ(error.rfind("line 4: ", 0), 0u) << error;
    // What is tolerated: blanks after a key's name, a carriage return, a name in lower case, the
    // last pixel of the screen, blanks inside a text, and a last line with no line feed.
    EXPECT_TRUE(headlessLoadScript("key  \r\nkey esc\ntype  a b\nclick 639 479 left+right\n"
                                   "expect-text  two  blanks \nexpect-exit 0",
                                   error))
        << error;
}

// ---- Game record ---------------------------------------------------------

class Record : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Slot s of player p holds p + s, except slot 3, which is empty: player 1 has 2, 3, -1, 5,
        // 6, 7, 8. All four players are filled although two play, so a record that ran past
        // playerCount would show.
        recordFile = std::tmpfile();
        gameState.playerCount = 2;
        gameState.currentPlayer = 2;
        gameState.tilesInBag = 92;
        for (int p = 1; p <= 4; ++p) {
            players[p].name = "P" + std::to_string(p);
            players[p].score = int16_t(p * 10);
            for (int s = 1; s <= 7; ++s)
                players[p].rack[s] = int8_t(s == 3 ? -1 : p + s);
        }
        // The name needs escaping, and it begins with "COMP", which makes the player a computer in
        // the record.
        players[2].name = "COMP \"X\"\\";
        for (int c = 1; c <= 14; ++c)
            for (int r = 1; r <= 14; ++r)
                board[c][r].value = -1;
        board[2][1].value = 5; // column 2 of row 1
        board[1][2].value = 7; // column 1 of row 2
    }
    void TearDown() override
    {
        std::fclose(recordFile);
        // The pointer is global; left as it is, it would point to a closed file.
        recordFile = nullptr;
    }
    std::string written()
    {
        // The C library wants a flush or a repositioning between writing and reading the same
        // stream. c is an int so that EOF stays apart from a byte of 255.
        std::fflush(recordFile);
        std::rewind(recordFile);
        std::string text;
        int c;
        while ((c = std::fgetc(recordFile)) != EOF)
            text += char(c);
        return text;
    }
};

TEST_F(Record, EventsAreTheLinesOfTheInterface)
{
    recordGame();
    recordDeal(1);
    recordTurn();
    recordNewTile(4, 90);
    recordGiveBack(5, 0, "exchange");
    recordTurnEnd();
    recordFinal();
    recordHall(3, "\xe9t\x01", -4);
    recordEnd("solo");
    EXPECT_EQ(written(),
              "{\"ev\":\"game\",\"players\":[\"P1\",\"COMP \\\"X\\\"\\\\\"]}\n"
              "{\"ev\":\"deal\",\"player\":1,\"rack\":[2,3,-1,5,6,7,8],\"bag\":92}\n"
              "{\"ev\":\"turn\",\"player\":2,\"computer\":true,\"rack\":[3,4,-1,6,7,8,9],"
              "\"score\":20}\n"
              "{\"ev\":\"newtile\",\"player\":2,\"slot\":4,\"tile\":90}\n"
              "{\"ev\":\"giveback\",\"player\":2,\"slot\":5,\"tile\":0,\"why\":\"exchange\"}\n"
              "{\"ev\":\"turnend\",\"player\":2,\"rack\":[3,4,-1,6,7,8,9],\"score\":20,"
              "\"bag\":92}\n"
              "{\"ev\":\"final\",\"scores\":[10,20],\"racks\":[[2,3,-1,5,6,7,8],"
              "[3,4,-1,6,7,8,9]]}\n"
              "{\"ev\":\"hall\",\"players\":3,\"name\":\"\\u00e9t\\u0001\",\"score\":-4}\n"
              "{\"ev\":\"end\",\"why\":\"solo\"}\n");
}

TEST_F(Record, APlacementGivesTheBoardRowByRow)
{
    // "Comp" is not taken for a computer: the capitals count.
    players[2].name = "Comp";
    recordTurn();
    recordPlace(1, 3, 6, 9);
    const std::string text = written();
    EXPECT_NE(text.find("\"computer\":false"), std::string::npos);
    // The board is indexed by column and then row but written row by row: board[2][1] is the
    // second number of row 1, and board[1][2] the first of row 2.
    std::string row1 = "[-1,5", row2 = "[7,-1";
    for (int c = 3; c <= 14; ++c)
        row1 += ",-1";
    for (int c = 3; c <= 14; ++c)
        row2 += ",-1";
    const std::string expected = "{\"ev\":\"place\",\"player\":2,\"slot\":1,\"tile\":3,\"col\":6,"
                                 "\"row\":9,\"rack\":[3,4,-1,6,7,8,9],\"board\":[" +
                                 row1 + "]," + row2 + "],";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    // One bracket for the turn's rack, one for the placement's rack, fourteen for the board's rows
    // and one around them.
    EXPECT_EQ(std::count(text.begin(), text.end(), '['), 1 + 1 + 14 + 1);
}

// What a following backend hears, in order; the record's lines are those
// above, whether anyone follows or not.
std::vector<GameEvent> heardEvents;
void hearEvent(const GameEvent &event)
{
    heardEvents.push_back(event);
}

TEST_F(Record, TheMomentsThatDecideWhoActsReachAFollowingBackendTyped)
{
    for (bool withFile : {true, false}) {
        SCOPED_TRACE(withFile ? "with a record file" : "without one");
        // Kept aside so it can be put back below; TearDown closes whatever recordFile holds, and
        // written() reads it.
        std::FILE *file = recordFile;
        if (!withFile) recordFile = nullptr;
        heardEvents.clear();
        backendGameEvent = hearEvent;
        // Nine calls give six events: the deal, the placement and the hall entry reach the file
        // but not the backend.
        recordGame();
        recordDeal(1);
        recordTurn(); // player 2, a computer opponent
        recordPlace(1, 3, 6, 9);
        recordTurnEnd();
        gameState.currentPlayer = 1;
        recordTurn(); // player 1, a person
        recordHall(2, "P1", 10);
        recordFinal();
        recordEnd("quit");
        // The hook is removed before the checks, because a failing ASSERT leaves the test at once
        // and would leave later tests being heard.
        backendGameEvent = nullptr;
        recordFile = file;
        // Player 2 is made current again so that the second pass starts like the first.
        gameState.currentPlayer = 2;
        const struct {
            GameEventKind kind;
            int player;
            // Set only when a turn begins: the end of player 2's turn carries false although that
            // player is a computer.
            bool computer;
            int players;
        } expected[] = {
            {GameEventKind::playersEntered, 0, false, gameState.playerCount},
            {GameEventKind::turnBegan, 2, true, 0},
            {GameEventKind::turnEnded, 2, false, 0},
            {GameEventKind::turnBegan, 1, false, 0},
            {GameEventKind::gameScored, 0, false, 0},
            {GameEventKind::gameEnded, 0, false, 0},
        };
        // The sizes must agree before the loop, which uses the same index in both lists.
        ASSERT_EQ(heardEvents.size(), std::size(expected));
        for (size_t i = 0; i < heardEvents.size(); ++i) {
            EXPECT_EQ(heardEvents[i].kind, expected[i].kind) << i;
            EXPECT_EQ(heardEvents[i].player, expected[i].player) << i;
            EXPECT_EQ(heardEvents[i].computer, expected[i].computer) << i;
            EXPECT_EQ(heardEvents[i].players, expected[i].players) << i;
        }
    }
    // The first pass had both a file and a follower, and its lines must be there all the same.
    EXPECT_NE(written().find("{\"ev\":\"turn\",\"player\":1,\"computer\":false"),
              std::string::npos);
}

TEST_F(Record, NothingIsWrittenWithoutAFile)
{
    std::FILE *file = recordFile;
    recordFile = nullptr;
    recordGame();
    recordPlace(1, 1, 1, 1);
    recordEnd("quit");
    // The file is put back so that written() can show it stayed empty, and so that TearDown can
    // close it.
    recordFile = file;
    EXPECT_EQ(written(), "");
}

} // namespace
