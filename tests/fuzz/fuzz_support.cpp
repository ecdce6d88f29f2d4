// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzz targets' shared machine (fuzz_support.h): the private data
// folder, the reset made once and then lightly for each input, and the
// findings reported past libFuzzer's silenced standard error.
#include "tests/fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/datafiles.h"
#include "base/settings.h"
#include "frontend/startup.h"
#include "platform/backend.h"
#include "platform/font.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "platform/speaker.h"
#include "screen/pictures.h"

namespace fs = std::filesystem;

namespace
{

// libFuzzer may close standard error to silence the program's own failure
// lines (-close_fd_mask=2); findings still go out through this copy of it,
// taken before libFuzzer starts.
const int reportFd = dup(2);

std::string makeFolder()
{
    // A folder in memory where there is one: the hall's rewrite syncs the
    // file and its folder, which a disk makes slow.
    const char *tmp = std::getenv("TMPDIR");
    std::string base = tmp != nullptr && *tmp != '\0' ? tmp
                       : fs::is_directory("/dev/shm") ? "/dev/shm"
                                                      : "/tmp";
    std::string pattern = base + "/korvelin-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) finding("cannot make a private folder");
    std::atexit([] { fs::remove_all(fuzzFolder()); });
    return pattern + "/";
}

[[noreturn]] void programEnded(int status)
{
    throw ProgramEnded{status};
}

// What the process would have done at its end: the open file goes. A
// temporary file the program left stays, for the target to find.
void dropDataFile()
{
    if (dataFile.opened.stream != nullptr) std::fclose(dataFile.opened.stream);
    dataFile = TextFile{};
}

} // namespace

const std::string &fuzzFolder()
{
    // Never destroyed: the handler that removes the folder at exit reads it.
    static const std::string &folder = *new std::string(makeFolder());
    return folder;
}

void resetMachine()
{
    // The full reset and the font's load come once: loading the font for
    // every input would cost more than most readers, and its coverage would
    // mix with theirs.
    static bool machineMade = false;
    if (!machineMade) {
        headlessReset();
        InitGraph(KORVELIN_SOURCE_DIR "/data/");
        if (GraphResult() != grOk) finding("the graphics do not start with the source tree's font");
        machineMade = true;
    }
    headlessSetStart("2026-01-01 12:00:00.00");
    // No reader waits this long: a reader still running then hangs.
    headlessSetLimitMs(10 * 60 * 1000);
    headlessTexts().clear();
    headlessTones().clear();
    headlessConsoleRows().clear();
    headlessOnRead = nullptr;
    headlessExitHandler = programEnded;
    toneOff();
    input = InputState{};
    surfaceReset();
    resetTextStyle();
    SetColor(15);
    setColourRoles();
    colourSet = 1;
    dataDirectory = fuzzFolder();
    dropDataFile();
}

void putDataFile(const std::string &name, const uint8_t *data, size_t size)
{
    std::ofstream out(fuzzFolder() + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    if (!out) finding("cannot write the input to " + name);
}

std::string dataFileBytes(const std::string &name)
{
    std::ifstream in(fuzzFolder() + name, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

int otherFilesInFolder(const std::string &name)
{
    int count = 0;
    for (const fs::directory_entry &entry : fs::directory_iterator(fuzzFolder()))
        if (entry.path().filename() != name) count++;
    return count;
}

int runReader(void (*reader)())
{
    try {
        reader();
    } catch (const ProgramEnded &end) {
        dropDataFile();
        if (end.status == 124) finding("the reader still ran after ten virtual minutes");
        if (end.status != 100 && end.status != 104 && end.status != 105 && end.status != 106)
            finding("the program ended with exit status " + std::to_string(end.status));
        return end.status;
    }
    return readerReturned;
}

void finding(const std::string &what)
{
    std::string line = "FINDING: " + what + "\n";
    if (write(reportFd >= 0 ? reportFd : 2, line.data(), line.size()) < 0) {
    }
    std::abort();
}
