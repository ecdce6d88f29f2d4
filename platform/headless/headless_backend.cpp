// SPDX-License-Identifier: GPL-3.0-or-later
// The headless backend: a machine with a virtual clock, input from a script
// or from in-process tests, the trace, and a plain 80 x 25 text console.
// No wall clock, no randomness, no threads: the same start and script give
// the same run, byte for byte.
#include "platform/headless/headless.h"
#include "platform/json.h"

#include "platform/console.h"
#include "platform/console_model.h"
#include "platform/graphics.h"
#include "platform/pacing.h"
#include "platform/state.h"

#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <deque>

std::function<void(ReadKind)> headlessOnRead;
std::function<void(unsigned ms)> headlessOnDelay;
std::function<void()> headlessOnPresent;

// ---- The machine's state -------------------------------------------------

namespace
{

constexpr uint64_t msPerDay = 86400000;
constexpr uint64_t defaultLimitMs = 36000ull * 1000;

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
int64_t daysFromCivil(int64_t year, int month, int day)
{
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void civilFromDays(int64_t days, int &year, int &month, int &day)
{
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2));
}

struct Clock {
    int64_t startDay = daysFromCivil(2026, 1, 1); // days since 1970 of the start
    uint64_t startTimeMs = 12ull * 3600 * 1000;   // time of day of the start
    uint64_t nowMs = 0;                           // virtual ms since the start
    uint64_t limitMs = defaultLimitMs;
};
Clock virtualClock;

struct Tone {
    bool sounding = false;
    uint64_t startMs = 0;
    int hz = 0;
};
Tone tone;

// The console as the user would see it, and the row being written on,
// which reaches standard output when the program moves to another row.
struct Console {
    std::string cells[26]; // rows 1..25, 80 bytes each
    int pendingRow = 0;    // 0 when no row is being written on
    std::deque<std::string> input;
    bool standardStreams = false;
};
Console console;

struct Logs {
    bool keep = true;
    std::vector<HeadlessTone> tones;
    std::vector<HeadlessText> texts;
    std::vector<std::string> consoleRows; // the last one may still be written on
};
Logs logs;

// A file of the run that outside tools read. Once a write to it has failed
// it is written no more, and the run ends with 125: a truncated observable
// never passes for a clean run.
struct Output {
    std::FILE *file = nullptr;
    std::string name;
    bool failed = false;
};

struct RunFiles {
    Output trace;
    std::vector<Output> closeAtEnd; // written by the program (the game record)
    Output standardOutput{stdout, "standard output"};
    std::string finalShot;
    bool stopping = false; // headlessStop has begun
    bool anyFailed = false;
};
RunFiles runFiles;

constexpr int outputFailedStatus = 125;

// The line on standard error, once for each output.
void noteFailure(Output &output)
{
    if (output.failed) return;
    output.failed = true;
    runFiles.anyFailed = true;
    std::fprintf(stderr, "korvelin-sim: cannot write %s\n", output.name.c_str());
}

// A failed write in the middle of the run ends it at once; while the run
// ends it only changes the status.
void outputFailed(Output &output)
{
    noteFailure(output);
    if (!runFiles.stopping) headlessStop(outputFailedStatus);
}

void checkWritten(Output &output)
{
    if (output.file != nullptr && !output.failed && std::ferror(output.file)) outputFailed(output);
}

// The program writes its record on its own; the error flag of its stream
// tells of a failed write.
void checkProgramOutputs()
{
    for (Output &output : runFiles.closeAtEnd)
        checkWritten(output);
}

bool displayAvailable = true;

// What the last frame showed, as a window would remember it; headlessReset
// clears it.
struct Presented {
    uint64_t changes = ~uint64_t{0};
    bool pointer = false;
    int x = -1, y = -1;
};
Presented presented;

// ---- Time ----------------------------------------------------------------

// Time passes only here, so that the limit and a waiting expect-text are
// caught at the very ms they pass, even in the middle of a long delay.
void advanceClock(uint64_t ms)
{
    checkProgramOutputs();
    const uint64_t target = virtualClock.nowMs + ms;
    const uint64_t deadline = scriptDeadlineMs();
    if (deadline <= target && deadline <= virtualClock.limitMs) {
        virtualClock.nowMs = deadline;
        scriptDeadlinePassed();
    }
    if (virtualClock.limitMs <= target) {
        virtualClock.nowMs = virtualClock.limitMs;
        scriptLimitPassed();
    }
    virtualClock.nowMs = target;
}

uint64_t virtualMicroseconds()
{
    return virtualClock.nowMs * 1000;
}

// ---- Frames --------------------------------------------------------------

bool pointerShown()
{
    return input.visibility == 0;
}

bool pictureStale()
{
    if (surface.changes != presented.changes || pointerShown() != presented.pointer) return true;
    return pointerShown() && (input.x != presented.x || input.y != presented.y);
}

// Every frame counts as one that went out: the twin does not compare the
// picture with the last frame's.
bool presentFrame()
{
    presented.changes = surface.changes;
    presented.pointer = pointerShown();
    presented.x = input.x;
    presented.y = input.y;
    if (headlessOnPresent) headlessOnPresent();
    return true;
}

// ---- Trace ---------------------------------------------------------------

void traceLine(uint64_t t, const std::string &rest)
{
    Output &trace = runFiles.trace;
    if (trace.file == nullptr || trace.failed) return;
    if (std::fprintf(trace.file, "{\"t\":%" PRIu64 ",\"ev\":%s}\n", t, rest.c_str()) < 0)
        outputFailed(trace);
}

// ---- Console -------------------------------------------------------------

std::string blankRow()
{
    return std::string(80, ' ');
}

// Plain text of a row: no trailing blanks, each character as a person sees
// it, but '?' for every byte past ASCII other than the double line: the
// twin's standard output is read by tools that expect it so.
std::string plainRow(const std::string &cells)
{
    size_t end = cells.find_last_not_of(' ');
    std::string out;
    if (end == std::string::npos) return out;
    for (size_t i = 0; i <= end; ++i) {
        const auto c = static_cast<uint8_t>(cells[i]);
        if (c >= 0x7f && c != 205)
            out += '?';
        else
            appendConsoleChar(out, c);
    }
    return out;
}

void finishPendingRow()
{
    if (console.pendingRow == 0) return;
    Output &out = runFiles.standardOutput;
    if (console.standardStreams && !out.failed) {
        std::string row = plainRow(console.cells[console.pendingRow]);
        if (std::fwrite(row.data(), 1, row.size(), out.file) != row.size() ||
            std::fputc('\n', out.file) == EOF) {
            console.pendingRow = 0;
            outputFailed(out);
        }
    }
    console.pendingRow = 0;
}

void clearConsoleModel()
{
    for (int row = 1; row <= 25; ++row)
        console.cells[row] = blankRow();
    console.pendingRow = 0;
}

// ---- The end of a run ----------------------------------------------------

void stopTone()
{
    if (!tone.sounding) return;
    tone.sounding = false;
    const uint64_t ms = virtualClock.nowMs - tone.startMs;
    if (logs.keep) logs.tones.push_back({tone.startMs, tone.hz, ms});
    traceLine(tone.startMs,
              "\"tone\",\"hz\":" + std::to_string(tone.hz) + ",\"ms\":" + std::to_string(ms));
}

void closeOutput(Output &output)
{
    if (output.file == nullptr) return;
    if (std::fclose(output.file) != 0) noteFailure(output);
    output.file = nullptr;
}

// The exit event tells the status the run ends with, a failed output's
// included; only a failure of the trace's own last write comes after it.
int closeRunFiles(int status)
{
    if (console.standardStreams && std::fflush(stdout) != 0) noteFailure(runFiles.standardOutput);
    for (Output &output : runFiles.closeAtEnd)
        if (output.file != nullptr && (std::fflush(output.file) != 0 || std::ferror(output.file)))
            noteFailure(output);
    if (runFiles.anyFailed) status = outputFailedStatus;
    traceLine(virtualClock.nowMs, "\"exit\",\"status\":" + std::to_string(status));
    closeOutput(runFiles.trace);
    for (Output &output : runFiles.closeAtEnd)
        closeOutput(output);
    runFiles.closeAtEnd.clear();
    return runFiles.anyFailed ? outputFailedStatus : status;
}

} // namespace

void (*headlessExitHandler)(int status) = nullptr;

[[noreturn]] void headlessStop(int status)
{
    if (headlessExitHandler != nullptr) headlessExitHandler(status);
    runFiles.stopping = true;
    stopTone();
    finishPendingRow();
    if (!runFiles.finalShot.empty() && !headlessWritePng(runFiles.finalShot)) {
        Output shot{nullptr, runFiles.finalShot};
        noteFailure(shot);
    }
    status = closeRunFiles(status);
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

// ---- Control of the machine ----------------------------------------------

void headlessReset()
{
    CloseGraph();
    textClear(); // a row being written goes out first
    resetPlatform();
    surfaceReset(); // the default palette: a test may draw without InitGraph
    virtualClock = Clock{};
    tone = Tone{};
    clearConsoleModel();
    console.input.clear();
    logs.keep = true;
    logs.tones.clear();
    logs.texts.clear();
    logs.consoleRows.clear();
    displayAvailable = true;
    headlessOnRead = nullptr;
    headlessOnDelay = nullptr;
    headlessOnPresent = nullptr;
    presented = Presented{};
    headlessStartPacing();
    headlessExitHandler = nullptr;
    scriptReset();
    runFiles.stopping = false;
    runFiles.anyFailed = false;
    runFiles.standardOutput.failed = false;
}

// "YYYY-MM-DD HH:MM:SS.CC", every field checked against the calendar.
bool headlessSetStart(const std::string &dateTime)
{
    static const char pattern[] = "dddd-dd-dd dd:dd:dd.dd";
    if (dateTime.size() != sizeof pattern - 1) return false;
    for (size_t i = 0; i < dateTime.size(); ++i) {
        const bool digit = dateTime[i] >= '0' && dateTime[i] <= '9';
        if (pattern[i] == 'd' ? !digit : dateTime[i] != pattern[i]) return false;
    }
    auto field = [&](size_t at, size_t length) {
        return std::atoi(dateTime.substr(at, length).c_str());
    };
    const int year = field(0, 4), month = field(5, 2), day = field(8, 2);
    const int hours = field(11, 2), minutes = field(14, 2), seconds = field(17, 2);
    const int hundredths = field(20, 2);
    if (month < 1 || month > 12 || day < 1 || hours > 23 || minutes > 59 || seconds > 59)
        return false;
    int checkYear, checkMonth, checkDay;
    civilFromDays(daysFromCivil(year, month, day), checkYear, checkMonth, checkDay);
    if (checkDay != day) return false; // the 31st of a short month, the 29th of February
    virtualClock.startDay = daysFromCivil(year, month, day);
    virtualClock.startTimeMs =
        ((hours * 60ull + minutes) * 60 + seconds) * 1000 + hundredths * 10ull;
    virtualClock.nowMs = 0;
    return true;
}

uint64_t headlessNowMs()
{
    return virtualClock.nowMs;
}

void headlessPushKey(uint8_t code)
{
    input.keys.push_back(code);
}

void headlessSetPointer(int x, int y)
{
    input.x = x;
    input.y = y;
}

void headlessSetButtons(int buttons)
{
    input.buttons = buttons;
}

std::vector<HeadlessTone> &headlessTones()
{
    return logs.tones;
}
std::vector<HeadlessText> &headlessTexts()
{
    return logs.texts;
}
std::vector<std::string> &headlessConsoleRows()
{
    return logs.consoleRows;
}

std::string headlessConsoleRow(int row)
{
    if (row < 1 || row > 25) return {};
    if (console.cells[row].empty()) return {};
    return plainRow(console.cells[row]);
}

void headlessKeepLogs(bool keep)
{
    logs.keep = keep;
}

void headlessSetConsoleInput(const std::vector<std::string> &lines)
{
    console.input.assign(lines.begin(), lines.end());
}

void headlessSetDisplayAvailable(bool available)
{
    displayAvailable = available;
}

void headlessSetTrace(std::FILE *file, const std::string &name)
{
    runFiles.trace = Output{file, name};
}
void headlessCloseAtEnd(std::FILE *file, const std::string &name)
{
    runFiles.closeAtEnd.push_back(Output{file, name});
}
void headlessSetFinalShot(const std::string &path)
{
    runFiles.finalShot = path;
}
void headlessSetLimitMs(uint64_t ms)
{
    virtualClock.limitMs = ms;
}
void headlessUseStandardStreams()
{
    console.standardStreams = true;
}

// ---- Picture -------------------------------------------------------------

void backendRegisterWritten(int colourRegister)
{
    if (colourRegister < 0 || colourRegister > 63) return;
    const uint8_t *rgb = surface.registers[colourRegister];
    traceLine(virtualClock.nowMs, "\"palette\",\"register\":" + std::to_string(colourRegister) +
                                      ",\"rgb\":[" + std::to_string(rgb[0]) + "," +
                                      std::to_string(rgb[1]) + "," + std::to_string(rgb[2]) + "]");
}

void backendTextDrawn(int x, int y, int colour, int size, const std::string &text)
{
    if (logs.keep) logs.texts.push_back({virtualClock.nowMs, x, y, colour, size, text});
    traceLine(virtualClock.nowMs,
              "\"text\",\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) +
                  ",\"colour\":" + std::to_string(colour) + ",\"size\":" + std::to_string(size) +
                  ",\"text\":" + jsonText(text));
    scriptTextDrawn(text);
}

bool backendOpenDisplay()
{
    if (displayAvailable) pacingDisplayOpened();
    return displayAvailable;
}
void backendCloseDisplay() {}

// ---- Input ---------------------------------------------------------------

namespace
{

// Every read costs a quantum of the virtual clock, and the script and the
// test see it first.
void machineRead(ReadKind kind)
{
    advanceClock(headlessQuantumMs);
    scriptAtRead(kind);
    if (headlessOnRead) headlessOnRead(kind);
}

void delayBegins(unsigned ms)
{
    traceLine(virtualClock.nowMs, "\"delay\",\"ms\":" + std::to_string(ms));
    if (headlessOnDelay) headlessOnDelay(ms);
}

// The delay's time passes after the frame that falls due within it.
void delayEnds(unsigned ms)
{
    advanceClock(ms);
}

} // namespace

// The twin's primitives: the virtual clock and its frames. It never waits in
// real time; its input comes at each read, getKey's wait a keyboard read at
// every quantum, so that the script can give the key it waits for. Its
// frames are records, shown display or not.
void headlessStartPacing()
{
    pacingUse({.clock = PacingClock::virtualTime,
               .now = virtualMicroseconds,
               .frames = {presentFrame, pictureStale, true},
               .reads = {.begins = machineRead},
               .delays = {delayBegins, delayEnds}});
}
void backendKeysOffered(const std::string &, int) {}
void backendPointerCarries(int, int) {}
void backendPlacesOffered() {}

// ---- Speaker, clock ------------------------------------------------------

void backendToneOn(int frequency)
{
    stopTone();
    tone.sounding = true;
    tone.startMs = virtualClock.nowMs;
    tone.hz = frequency;
}

void backendToneOff()
{
    stopTone();
}

void backendNow(int &hours, int &minutes, int &seconds, int &hundredths, int &year, int &month,
                int &day)
{
    advanceClock(headlessQuantumMs);
    const uint64_t sinceMidnight = virtualClock.startTimeMs + virtualClock.nowMs;
    const uint64_t timeMs = sinceMidnight % msPerDay;
    civilFromDays(virtualClock.startDay + static_cast<int64_t>(sinceMidnight / msPerDay), year,
                  month, day);
    hours = static_cast<int>(timeMs / 3600000);
    minutes = static_cast<int>(timeMs / 60000 % 60);
    seconds = static_cast<int>(timeMs / 1000 % 60);
    hundredths = static_cast<int>(timeMs / 10 % 100);
}

// ---- Console -------------------------------------------------------------

void backendConsoleClear()
{
    finishPendingRow();
    clearConsoleModel();
}

namespace
{

// Puts text into the model's row from the column on, cut at the right edge;
// the row becomes the one being written on.
void putOnRow(int column, int row, const std::string &text)
{
    if (row < 1 || row > 25 || column < 1 || column > 80) return;
    if (console.cells[row].empty()) console.cells[row] = blankRow();
    if (row != console.pendingRow) {
        finishPendingRow();
        console.pendingRow = row;
        if (logs.keep) logs.consoleRows.emplace_back();
    }
    const size_t length = std::min(text.size(), size_t(81 - column));
    console.cells[row].replace(size_t(column - 1), length, text, 0, length);
    if (logs.keep) logs.consoleRows.back() = plainRow(console.cells[row]);
}

} // namespace

void backendConsoleWrite(int column, int row, int colour, const std::string &text)
{
    traceLine(virtualClock.nowMs,
              "\"console\",\"row\":" + std::to_string(row) + ",\"col\":" + std::to_string(column) +
                  ",\"colour\":" + std::to_string(colour) + ",\"text\":" + jsonText(text));
    putOnRow(column, row, text);
}

// The row being written on moves up with the rest, so it is finished first.
void backendConsoleScroll()
{
    finishPendingRow();
    for (int row = 1; row < 25; ++row)
        console.cells[row] = console.cells[row + 1];
    console.cells[25] = blankRow();
}

void backendConsoleClearLine(int column, int row)
{
    if (row < 1 || row > 25 || column < 1 || column > 80) return;
    if (console.cells[row].empty()) console.cells[row] = blankRow();
    console.cells[row].replace(column - 1, 81 - column, 81 - column, ' ');
    if (row == console.pendingRow && logs.keep && !logs.consoleRows.empty())
        logs.consoleRows.back() = plainRow(console.cells[row]);
}

namespace
{

bool readStandardInputLine(std::string &line)
{
    if (std::fflush(stdout) != 0) outputFailed(runFiles.standardOutput);
    int c;
    bool any = false;
    while ((c = std::fgetc(stdin)) != EOF) {
        any = true;
        if (c == '\n') break;
        line += static_cast<char>(c);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any;
}

} // namespace

// The typed line shows after the prompt, as the console's own editing would
// have echoed it; it is the user's, not the program's, so it is not traced.
bool backendConsoleReadLine(std::string &line)
{
    line.clear();
    if (console.standardStreams) {
        if (!readStandardInputLine(line)) return false;
    } else {
        if (console.input.empty()) return false;
        line = console.input.front();
        console.input.pop_front();
    }
    if (!line.empty()) putOnRow(consoleModel.column, consoleModel.row, line);
    return true;
}

// ---- System --------------------------------------------------------------

void backendExit(int status)
{
    headlessStop(scriptExitStatus(status));
}

void backendFileReplaced(const std::string &) {}
