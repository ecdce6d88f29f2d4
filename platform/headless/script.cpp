// SPDX-License-Identifier: GPL-3.0-or-later
// korvelin-sim's script: read whole before the run, then applied line by
// line at the program's reads, no faster than the pace, as a person would.
#include "platform/headless/headless.h"

#include <algorithm>
#include <cinttypes>
#include <deque>

namespace
{

// Turns script text into a list of steps and feeds them to the running program through the shared
// input state. Loading parses each line before anything is applied; after that, scriptAtRead
// drives the run, applying the current step when the time and the kind of read suit it. Drawn
// texts arrive separately through scriptTextDrawn and are matched by the expect steps. The one
// Script object ties these together: its next index stays on a step until that step is finished,
// which lets clicks and expectations span several calls.
enum class StepKind {
    key,
    move,
    click,
    down,
    up,
    wait,
    pace,
    expectText,
    expectNoText,
    expectPixel,
    expectExit,
    shot,
    end
};

struct Step {
    int line = 0;
    StepKind kind = StepKind::end;
    std::vector<uint8_t> codes; // key: the codes put into the buffer at once
    int x = 0, y = 0;
    // The left button, unless the line names others; the bits are those set by parseButtons.
    int buttons = 1;
    uint64_t number = 0; // wait, pace: ms; expect-pixel: entry; expect-exit: status
    std::string text;    // expect-text, expect-no-text, shot
};

// A click moves at one mouse read, presses at the next, and releases at the
// mouse read after a button read has returned the buttons.
enum class ClickPhase { none, moved, pressed, seen };

// scriptDeadlinePassed spells this out as 60 s in its message, so the two must change together.
constexpr uint64_t expectTimeoutMs = 60000;
constexpr uint64_t defaultPaceMs = 100;
// Texts kept for expect lines; far more than any screen shows between two.
constexpr size_t textWindowSize = 100000;

// The step at next is the current one. It stays current while a click is under way, an expect-text
// waits or an exit is awaited, and next equals steps.size() once the script has run out.
struct Script {
    std::vector<Step> steps;
    size_t next = 0;
    uint64_t paceMs = defaultPaceMs;
    uint64_t earliestMs = defaultPaceMs; // the next step is not applied before
    ClickPhase click = ClickPhase::none;
    bool expectWaiting = false; // an expect-text is applied and waits
    bool expectFound = false;
    // UINT64_MAX means that no deadline is set.
    uint64_t expectDeadlineMs = UINT64_MAX;
    bool exitAwaited = false;
    std::deque<std::string> texts; // drawn since the previous expect line
};
Script script;

// ---- Reading the script --------------------------------------------------

struct KeyName {
    const char *name;
    int code;
    // An extended key goes into the buffer as two codes, 0 and then its own code, so Up gives 0,
    // 72.
    bool extended;
};
const KeyName keyNames[] = {
    {"Enter", 13, false}, {"Esc", 27, false}, {"Backspace", 8, false}, {"Tab", 9, false},
    {"Space", 32, false}, {"Up", 72, true},   {"Down", 80, true},      {"Left", 75, true},
    {"Right", 77, true},  {"Home", 71, true}, {"End", 79, true},       {"PgUp", 73, true},
    {"PgDn", 81, true},   {"Ins", 82, true},  {"Del", 83, true},       {"F1", 59, true},
    {"F2", 60, true},     {"F3", 61, true},   {"F4", 62, true},        {"F5", 63, true},
    {"F6", 64, true},     {"F7", 65, true},   {"F8", 66, true},        {"F9", 67, true},
    {"F10", 68, true},    {"F11", 133, true}, {"F12", 134, true},
};

// Folds only the ASCII letters, so the locale has no say. Both strings must end together: "F1"
// does not match "F10".
bool sameNameIgnoringCase(const std::string &a, const char *b)
{
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        char ca = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] + 32) : a[i];
        char cb = b[i] >= 'A' && b[i] <= 'Z' ? char(b[i] + 32) : b[i];
        if (ca != cb) return false;
    }
    return i == a.size() && b[i] == '\0';
}

// Runs of spaces and tabs count as one separator, and a blank text gives an empty list.
std::vector<std::string> words(const std::string &text)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t start = text.find_first_not_of(" \t", at);
        if (start == std::string::npos) break;
        size_t end = text.find_first_of(" \t", start);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        at = end;
    }
    return out;
}

bool parseNumber(const std::string &text, uint64_t high, uint64_t &value)
{
    // Twelve digits at most keep the sum below far from overflowing 64 bits. A sign or a space is
    // refused by the digit test.
    if (text.empty() || text.size() > 12) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + uint64_t(c - '0');
    }
    return value <= high;
}

// Tries three forms in turn: "code 27" gives the code 27, a single printable character gives
// itself, and anything else must be a name in keyNames. The argument is not trimmed, so a name
// followed by a space is unknown.
bool parseKey(const std::string &argument, std::vector<uint8_t> &codes)
{
    const std::vector<std::string> parts = words(argument);
    if (parts.size() == 2 && parts[0] == "code") {
        uint64_t code;
        if (!parseNumber(parts[1], 255, code)) return false;
        codes = {uint8_t(code)};
        return true;
    }
    if (argument.size() == 1 && argument[0] >= 32 && argument[0] < 127) {
        codes = {uint8_t(argument[0])};
        return true;
    }
    for (const KeyName &key : keyNames) {
        if (!sameNameIgnoringCase(argument, key.name)) continue;
        if (key.extended)
            codes = {0, uint8_t(key.code)};
        else
            codes = {uint8_t(key.code)};
        return true;
    }
    return false;
}

// "left", "right", "middle" or any of them joined by "+".
bool parseButtons(const std::string &text, int &buttons)
{
    buttons = 0;
    size_t at = 0;
    while (true) {
        size_t plus = text.find('+', at);
        // With no further plus the length is npos, which takes the rest of the text. "left+right"
        // gives 1 | 2 = 3, while an empty text or a trailing plus gives an empty name and fails.
        const std::string name = text.substr(at, plus == std::string::npos ? plus : plus - at);
        if (name == "left")
            buttons |= 1;
        else if (name == "right")
            buttons |= 2;
        else if (name == "middle")
            buttons |= 4;
        else
            return false;
        if (plus == std::string::npos) return true;
        at = plus + 1;
    }
}

// The caller must have checked that there are at least two arguments. The limits matter later too:
// expect-pixel indexes the surface with these values without another test.
bool parsePoint(const std::vector<std::string> &args, Step &step)
{
    uint64_t x, y;
    if (!parseNumber(args[0], 639, x) || !parseNumber(args[1], 479, y)) return false;
    step.x = int(x);
    step.y = int(y);
    return true;
}

// One line into steps (a `type` line gives one step per character); false
// with the reason when the line is malformed.
bool parseLine(const std::string &line, int number, std::vector<Step> &steps, std::string &reason)
{
    // Only the first space separates the command from its argument. The rest is kept exactly, so
    // further spaces belong to the text of type, expect-text and shot.
    const size_t space = line.find(' ');
    const std::string command = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    const std::vector<std::string> args = words(rest);
    Step step;
    step.line = number;
    // Sets the reason itself on failure. It has to run before args is indexed, since words may
    // have returned fewer entries.
    auto argumentCount = [&](size_t low, size_t high) {
        if (args.size() >= low && args.size() <= high) return true;
        reason = "wrong number of arguments to " + command;
        return false;
    };

    if (command == "key") {
        step.kind = StepKind::key;
        if (!parseKey(rest, step.codes)) {
            reason = "unknown key \"" + rest + "\"";
            return false;
        }
    } else if (command == "type") {
        if (rest.empty()) {
            reason = "type needs a text";
            return false;
        }
        // One step per character makes the pace apply between characters. The steps are stored
        // here, so the branch returns without reaching the push_back at the end. The unsigned type
        // keeps bytes above 127 positive.
        for (unsigned char c : rest) {
            step.kind = StepKind::key;
            step.codes = {c};
            steps.push_back(step);
        }
        return true;
    } else if (command == "move" || command == "click") {
        step.kind = command == "move" ? StepKind::move : StepKind::click;
        if (!argumentCount(2, command == "move" ? 2 : 3)) return false;
        if (!parsePoint(args, step)) {
            reason = "a point of the 640 x 480 screen is needed";
            return false;
        }
        if (args.size() == 3 && !parseButtons(args[2], step.buttons)) {
            reason = "unknown buttons \"" + args[2] + "\"";
            return false;
        }
    } else if (command == "down") {
        step.kind = StepKind::down;
        if (!argumentCount(0, 1)) return false;
        if (args.size() == 1 && !parseButtons(args[0], step.buttons)) {
            reason = "unknown buttons \"" + args[0] + "\"";
            return false;
        }
    } else if (command == "up" || command == "end") {
        step.kind = command == "up" ? StepKind::up : StepKind::end;
        if (!argumentCount(0, 0)) return false;
    } else if (command == "wait" || command == "pace") {
        step.kind = command == "wait" ? StepKind::wait : StepKind::pace;
        if (!argumentCount(1, 1)) return false;
        if (!parseNumber(args[0], 1000000000000ull, step.number)) {
            reason = "a number of ms is needed";
            return false;
        }
    } else if (command == "expect-text" || command == "expect-no-text") {
        step.kind = command == "expect-text" ? StepKind::expectText : StepKind::expectNoText;
        step.text = rest;
        if (rest.empty()) {
            reason = command + " needs a text";
            return false;
        }
    } else if (command == "expect-pixel") {
        step.kind = StepKind::expectPixel;
        if (!argumentCount(3, 3)) return false;
        if (!parsePoint(args, step) || !parseNumber(args[2], 15, step.number)) {
            reason = "a point of the screen and a palette entry 0..15 are needed";
            return false;
        }
    } else if (command == "expect-exit") {
        step.kind = StepKind::expectExit;
        if (!argumentCount(1, 1)) return false;
        if (!parseNumber(args[0], 255, step.number)) {
            reason = "an exit status 0..255 is needed";
            return false;
        }
    } else if (command == "shot") {
        step.kind = StepKind::shot;
        step.text = rest;
        if (rest.empty()) {
            reason = "shot needs a file name";
            return false;
        }
    } else {
        reason = "unknown command \"" + command + "\"";
        return false;
    }
    steps.push_back(step);
    return true;
}

// ---- Running it ----------------------------------------------------------

bool isKeyboardStep(StepKind kind)
{
    // Steps that are neither keyboard nor mouse steps can be applied at a read of either kind.
    return kind == StepKind::key;
}

bool isMouseStep(StepKind kind)
{
    return kind == StepKind::move || kind == StepKind::click || kind == StepKind::down ||
           kind == StepKind::up;
}

std::string quoted(const std::string &text)
{
    return "\"" + text + "\"";
}

// The texts of the window, latest last, for a failure message.
std::string seenTexts()
{
    constexpr size_t shown = 20;
    if (script.texts.empty()) return "no text";
    std::string out;
    // Of 25 texts, the first 5 are replaced by dots and the last 20 are shown.
    size_t from = script.texts.size() > shown ? script.texts.size() - shown : 0;
    if (from > 0) out += "... ";
    for (size_t i = from; i < script.texts.size(); ++i) {
        if (i > from) out += ", ";
        out += quoted(script.texts[i]);
    }
    return out;
}

// Status 122 marks a failed expectation, as it does in scriptExitStatus.
[[noreturn]] void failExpect(const Step &step, const std::string &what)
{
    std::fprintf(stderr, "korvelin-sim: line %d: %s\n", step.line, what.c_str());
    headlessStop(122);
}

// Compares whole texts, not parts of them, and finds the oldest match. When there is none, at ends
// up as the size of the window.
bool windowHolds(const std::string &text, size_t &at)
{
    for (at = 0; at < script.texts.size(); ++at)
        if (script.texts[at] == text) return true;
    return false;
}

// Moves on to the next step and sets the earliest time for it, counted from now. The longer of
// pace and wait holds: at a pace of 100, a wait of 500 delays by 500 ms and a wait of 50 by 100
// ms. Each finished step must come through here just once.
void stepDone(uint64_t atLeastMs)
{
    script.earliestMs = headlessNowMs() + std::max(script.paceMs, atLeastMs);
    script.next += 1;
}

void expectDone()
{
    script.expectWaiting = false;
    script.expectFound = false;
    script.expectDeadlineMs = UINT64_MAX;
    stepDone(0);
}

void applyExpectText(const Step &step)
{
    size_t at;
    if (windowHolds(step.text, at)) {
        // Drops the match and everything before it, so that the next expect line sees only later
        // texts: with A, B, C in the window, a match on B leaves C.
        script.texts.erase(script.texts.begin(), script.texts.begin() + long(at) + 1);
        stepDone(0);
        return;
    }
    // Without a match the step stays current. scriptTextDrawn sets expectFound, and the next read
    // then completes the step. The window is left alone meanwhile so that a timeout can list what
    // was drawn.
    script.expectWaiting = true;
    script.expectFound = false;
    script.expectDeadlineMs = headlessNowMs() + expectTimeoutMs;
}

void applyShot(const Step &step)
{
    if (headlessWritePng(step.text)) return;
    std::fprintf(stderr, "korvelin-sim: line %d: cannot write %s\n", step.line, step.text.c_str());
    headlessStop(125);
}

// Applies the step that is due; true when it was input, which takes the
// whole read so that the program sees each input before the next.
bool applyStep(const Step &step)
{
    size_t at;
    switch (step.kind) {
    case StepKind::key:
        // The codes of one key go in together, so a read cannot find the leading 0 of an extended
        // key without its second code.
        input.keys.insert(input.keys.end(), step.codes.begin(), step.codes.end());
        stepDone(0);
        return true;
    case StepKind::move:
        input.x = step.x;
        input.y = step.y;
        stepDone(0);
        return true;
    case StepKind::click:
        input.x = step.x;
        input.y = step.y;
        // No stepDone here: the step stays current until advanceClick has released the buttons.
        script.click = ClickPhase::moved;
        return true;
    case StepKind::down:
        input.buttons |= step.buttons;
        stepDone(0);
        return true;
    case StepKind::up:
        // Releases every button, whichever ones earlier down lines pressed.
        input.buttons = 0;
        stepDone(0);
        return true;
    // The result is false as no input was given; the loop in scriptAtRead then meets the new
    // earliest time and normally stops there.
    case StepKind::wait: stepDone(step.number); return false;
    case StepKind::pace:
        script.paceMs = step.number;
        stepDone(0);
        return false;
    case StepKind::expectText: applyExpectText(step); return false;
    case StepKind::expectNoText:
        if (windowHolds(step.text, at))
            failExpect(step, "expect-no-text " + quoted(step.text) + ": it was drawn");
        // A passed check empties the window, so a text is judged by one expect line only.
        script.texts.clear();
        stepDone(0);
        return false;
    case StepKind::expectPixel: {
        // The surface is indexed by row first, then column.
        const int entry = surface.pixels[step.y][step.x];
        if (entry != int(step.number))
            failExpect(step, "expect-pixel " + std::to_string(step.x) + " " +
                                 std::to_string(step.y) + " " + std::to_string(step.number) +
                                 ": the pixel holds " + std::to_string(entry));
        script.texts.clear();
        stepDone(0);
        return false;
    }
    // The step stays current for the rest of the run, which is how scriptLimitPassed and
    // scriptExitStatus recognise it. Steps after it are not applied.
    case StepKind::expectExit: script.exitAwaited = true; return false;
    case StepKind::shot:
        applyShot(step);
        stepDone(0);
        return false;
    // Status 123 tells a stop asked for by the script from a failed expectation (122), the limit
    // (124) and an unwritten picture (125).
    case StepKind::end: headlessStop(123);
    }
    return false;
}

// Called once per mouse read while a click is under way, and moves it on by at most one phase. The
// buttons stay down until a button read has come by, so a program that polls only the position for
// a while does not miss the press.
void advanceClick(const Step &step, ReadKind kind)
{
    switch (script.click) {
    case ClickPhase::moved:
        input.buttons = step.buttons;
        // If the read that presses is itself a button read, it already counts as the one that sees
        // the buttons, and the pressed phase is skipped.
        script.click = kind == ReadKind::mouseButtons ? ClickPhase::seen : ClickPhase::pressed;
        break;
    case ClickPhase::pressed:
        if (kind == ReadKind::mouseButtons) script.click = ClickPhase::seen;
        break;
    case ClickPhase::seen:
        input.buttons = 0;
        script.click = ClickPhase::none;
        stepDone(0);
        break;
    case ClickPhase::none: break;
    }
}

} // namespace

bool headlessLoadScript(const std::string &text, std::string &error)
{
    // Resetting first means that a malformed text leaves an empty script behind; the steps are
    // handed over only after every line has parsed.
    scriptReset();
    std::vector<Step> steps;
    size_t at = 0;
    int number = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        // For a last line without a newline this goes one past the end, which ends the loop.
        at = end + 1;
        number += 1;
        // Accepts CRLF line ends; otherwise the carriage return would become part of a text or
        // file name.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        std::string reason;
        if (!parseLine(line, number, steps, reason)) {
            error = "line " + std::to_string(number) + ": " + reason + ": " + line;
            return false;
        }
    }
    script.steps = std::move(steps);
    return true;
}

void scriptReset()
{
    // Also restores the default pace and drops any click or expectation in progress.
    script = Script{};
}

// Applies as many steps as are due at this read. Steps that give no input let the loop go on,
// while an input step or an unmet condition ends it.
void scriptAtRead(ReadKind kind)
{
    const bool mouseRead = kind != ReadKind::keyboard;
    while (script.next < script.steps.size()) {
        const Step &step = script.steps[script.next];
        // A click under way comes before everything else, even the pace. Keyboard reads leave it
        // untouched, so no later step can slip in between press and release.
        if (script.click != ClickPhase::none) {
            if (mouseRead) advanceClick(step, kind);
            return;
        }
        if (script.expectWaiting) {
            if (!script.expectFound) return;
            expectDone();
            continue;
        }
        // Once an exit is awaited, nothing more is applied however much time passes.
        if (script.exitAwaited || headlessNowMs() < script.earliestMs) return;
        // A step of the wrong kind blocks instead of being skipped, which keeps the input in
        // script order: a key after a click waits for a keyboard read.
        if (isKeyboardStep(step.kind) && mouseRead) return;
        if (isMouseStep(step.kind) && !mouseRead) return;
        if (applyStep(step)) return;
    }
}

void scriptTextDrawn(const std::string &text)
{
    // After the last step nobody will look at the texts, so none are kept.
    if (script.next >= script.steps.size()) return;
    if (script.expectWaiting && !script.expectFound && text == script.steps[script.next].text) {
        // What follows the match is what the next expect line looks at.
        script.expectFound = true;
        // The matching text itself is not stored. Texts drawn between the match and the next read
        // still enter the window through the push below.
        script.texts.clear();
        return;
    }
    script.texts.push_back(text);
    if (script.texts.size() > textWindowSize) script.texts.pop_front();
}

uint64_t scriptDeadlineMs()
{
    // Once the text is found the deadline no longer counts, even though expectDone clears it only
    // at the next read.
    return script.expectFound ? UINT64_MAX : script.expectDeadlineMs;
}

// To be called only while an expect-text waits, because next is used as an index without a check.
void scriptDeadlinePassed()
{
    const Step &step = script.steps[script.next];
    failExpect(step,
               "expect-text " + quoted(step.text) +
                   ": not drawn within 60 s; drawn since the previous expect line: " + seenTexts());
}

void scriptLimitPassed()
{
    // Looks at the current step rather than exitAwaited, so an expect-exit that is next in line
    // but not yet applied is reported as well.
    if (script.next < script.steps.size() &&
        script.steps[script.next].kind == StepKind::expectExit) {
        failExpect(script.steps[script.next], "expect-exit " +
                                                  std::to_string(script.steps[script.next].number) +
                                                  ": the program still ran when the limit passed");
    }
    std::fprintf(stderr, "korvelin-sim: the limit passed at %" PRIu64 " virtual ms\n",
                 headlessNowMs());
    headlessStop(124);
}

// Gives the status to end with. An expect-exit 3 that is current lets 3 through and turns 0 into
// 122; with any other current step, or none left, the program's own status is passed on.
int scriptExitStatus(int status)
{
    if (script.next >= script.steps.size()) return status;
    const Step &step = script.steps[script.next];
    if (step.kind != StepKind::expectExit || int(step.number) == status) return status;
    std::fprintf(stderr, "korvelin-sim: line %d: expect-exit %d: the program ended with %d\n",
                 step.line, int(step.number), status);
    return 122;
}
