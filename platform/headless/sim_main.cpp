// SPDX-License-Identifier: GPL-3.0-or-later
// korvelin-sim: the whole program on the headless machine, driven by a
// script, with what it showed written to files. Its command line, script,
// trace and record are an interface that outside test tools rely on.
#include "app/mainloop.h"
#include "game/record.h"
#include "platform/headless/headless.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{

// The exit status when the command line, the script or an output file cannot be used.
constexpr int malformed = 125;

// An empty path means the option was not given, which main relies on to skip that file. The limit
// is in milliseconds, by default ten hours of virtual time.
struct Options {
    std::string script, start = "2026-01-01 12:00:00.00", trace, record, finalShot;
    uint64_t limitMs = 36000ull * 1000;
};

// Callers count on this not returning: none of them has a path for going on after a problem.
[[noreturn]] void usage(const std::string &problem)
{
    std::fprintf(stderr, "korvelin-sim: %s\n", problem.c_str());
    std::fprintf(stderr, "usage: korvelin-sim [--script FILE] [--start \"YYYY-MM-DD HH:MM:SS.CC\"] "
                         "[--trace FILE] [--record FILE] [--final-shot FILE.png] "
                         "[--limit VIRTUAL_SECONDS]\n");
    std::exit(malformed);
}

// Whole seconds, or seconds with up to three decimals.
bool parseSeconds(const std::string &text, uint64_t &ms)
{
    // Without a point, find gives npos, and substr then takes the whole text.
    const size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    // At most nine digits keep stoull from throwing and the product below well inside 64 bits.
    // ".5" is refused here for its empty whole part, and "5." by the next test.
    if (whole.empty() || whole.size() > 9 || fraction.size() > 3) return false;
    if (point != std::string::npos && fraction.empty()) return false;
    // stoull alone would accept a sign, leading blanks or trailing letters, so each character is
    // tested first.
    for (char c : whole + fraction)
        if (c < '0' || c > '9') return false;
    // Padding on the right turns the decimals into milliseconds: "1.5" has the fraction "5", which
    // becomes "500", and gives 1500.
    fraction.resize(3, '0');
    ms = std::stoull(whole) * 1000 + std::stoull(fraction);
    return true;
}

Options parseCommandLine(int argc, char **argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        // Stays null for --limit alone, since an unknown name ends in usage; that is how the
        // value's kind is told below.
        std::string *text = nullptr;
        if (name == "--script")
            text = &options.script;
        else if (name == "--start")
            text = &options.start;
        else if (name == "--trace")
            text = &options.trace;
        else if (name == "--record")
            text = &options.record;
        else if (name == "--final-shot")
            text = &options.finalShot;
        else if (name != "--limit")
            usage("unknown argument \"" + name + "\"");
        if (i + 1 >= argc) usage(name + " needs a value");
        // The value is taken whatever it looks like, even another option's name. A repeated option
        // overwrites the earlier value.
        const std::string value = argv[++i];
        if (text != nullptr) {
            if (value.empty()) usage(name + " needs a value");
            *text = value;
        } else if (!parseSeconds(value, options.limitMs)) {
            usage("--limit needs virtual seconds, not \"" + value + "\"");
        }
    }
    return options;
}

bool readWholeFile(const std::string &path, std::string &text)
{
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    char buffer[4096];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, count);
    // fread gives 0 both at the end and on an error, so the error flag decides, and it must be
    // read before fclose.
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

void loadScript(const std::string &path)
{
    std::string text, error;
    if (!readWholeFile(path, text)) usage("cannot read the script " + path);
    // A script that was read but not accepted gets its own message, without the usage text.
    if (!headlessLoadScript(text, error)) {
        std::fprintf(stderr, "korvelin-sim: %s: %s\n", path.c_str(), error.c_str());
        std::exit(malformed);
    }
}

std::FILE *openOutput(const std::string &path)
{
    // Opening empties a file that already exists, so main loads the script first: a bad script
    // then exits before an earlier trace is lost.
    std::FILE *file = std::fopen(path.c_str(), "w");
    if (file == nullptr) usage("cannot write " + path);
    return file;
}

} // namespace

int main(int argc, char **argv)
{
    headlessStartPacing();
    const Options options = parseCommandLine(argc, argv);
    if (!headlessSetStart(options.start))
        usage("--start needs \"YYYY-MM-DD HH:MM:SS.CC\", not \"" + options.start + "\"");
    headlessSetLimitMs(options.limitMs);
    if (!options.script.empty()) loadScript(options.script);
    if (!options.trace.empty()) {
        std::FILE *trace = openOutput(options.trace);
        // Static because the stream uses this buffer until it is closed. setvbuf has to come
        // before anything is written to the stream.
        static char traceBuffer[1 << 16];
        std::setvbuf(trace, traceBuffer, _IOFBF, sizeof traceBuffer);
        headlessSetTrace(trace, options.trace);
    }
    if (!options.record.empty()) {
        std::FILE *record = startRecord(options.record);
        if (record == nullptr) usage("cannot write " + options.record);
        headlessCloseAtEnd(record, options.record);
    }
    headlessSetFinalShot(options.finalShot);
    headlessUseStandardStreams();
    headlessKeepLogs(false);
    mainLoop();
}
