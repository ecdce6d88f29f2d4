// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up pass: the random seed, the data directory, the colour roles
// and, on the first pass, the graphics, the colour set and the tile pictures.
#include "frontend/startup.h"

#include <cstdio>
#include <string>

#include "base/datafiles.h"
#include "base/sound.h"
#include "base/text.h"
#include "frontend/options.h"
#include "frontend/state.h"
#include "game/hall.h"
#include "game/random.h"
#include "game/state.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/speaker.h"
#include "platform/system.h"
#include "screen/pictures.h"

namespace
{

// A typed directory may be as long as the system allows.
constexpr int longestTypedDirectory = 4096;

// A temporary file this old belongs to no game that still writes it.
constexpr long staleAfterSeconds = 3600;

// Exit status when the user gives up at the driver prompt.
constexpr int noGraphicsStatus = 1;

uint32_t hundredthsOfDay()
{
    TimeOfDay t = timeOfDay();
    return static_cast<uint32_t>(t.hours) * 360000u + static_cast<uint32_t>(t.minutes) * 6000u +
           static_cast<uint32_t>(t.seconds) * 100u + static_cast<uint32_t>(t.hundredths);
}

std::string withSeparator(std::string directory)
{
    if (directory.empty() || directory.back() != directorySeparator())
        directory.push_back(directorySeparator());
    return directory;
}

std::string graphicsFailureReason(int result)
{
    if (result == grNotDetected) return "no display could be opened";
    if (result == grFileNotFound) return "the font file was not found in " + lastDriverDirectory;
    return "error code " + numberText(result);
}

// The title menu and everything after it need a running surface, so a
// program whose user gave up at the prompt cannot go on.
[[noreturn]] void giveUpWithoutGraphics()
{
    std::fprintf(stderr, "korvelin: the graphics could not be started (%s)\n",
                 graphicsFailureReason(lastGraphResult).c_str());
    exitProgram(noGraphicsStatus);
}

// A game killed in the middle of a rewrite leaves its new file under the
// temporary name.
void removeStaleTemporaryFiles()
{
    removeStaleTemporaries(dataDirectory + settingsFile, staleAfterSeconds);
    for (int players = 2; players <= 4; players++)
        removeStaleTemporaries(dataDirectory + hallFileName(players), staleAfterSeconds);
}

// Runs of one colour go out in one write.
void writeInColour(int colour, const std::string &run)
{
    if (run.empty()) return;
    textColour(colour);
    textWrite(run);
}

} // namespace

void startUp()
{
    seedRandom(hundredthsOfDay());
    dataDirectory = typedDirectory.empty() ? withSeparator(currentDirectory()) : typedDirectory;
    setColourRoles();
    if (gameState.endChoice != playOn) return;
    startGraphics();
    if (!graphicsStarted()) giveUpWithoutGraphics();
    removeStaleTemporaryFiles();
    applyColourSet();
    loadTilePictures();
}

void startGraphics()
{
    bool typed = false;
    for (;;) {
        lastDriverDirectory = dataDirectory;
        InitGraph(dataDirectory);
        lastGraphResult = GraphResult();
        if (lastGraphResult == grOk) {
            SetRGBPalette(1, 5, 10, 48);
            if (typed) typedDirectory = dataDirectory;
            return;
        }
        textClear();
        showStatusLine("Error Code: " + numberText(lastGraphResult));
        delayMs(2000);
        showStatusLine("Can't Find Graphic Drivers in Current Directory: " + dataDirectory);
        alarmTune();
        delayMs(1000);
        textGoto(1, 23);
        textWrite("Enter New Directory:  ");
        dataDirectory = textReadLine(longestTypedDirectory);
        if (dataDirectory.empty()) return;
        // The file names follow the directory directly, so a directory
        // typed without its final separator gets one.
        dataDirectory = withSeparator(dataDirectory);
        typed = true;
    }
}

// "~" writes the next character bright, "@" bright and blinking; neither is
// written itself, nor counted when the line is centred.
void showStatusLine(const std::string &text)
{
    textColour(7);
    textGoto(1, 24);
    textWrite(repeatChar(static_cast<char>(205), 80));
    textGoto(1, 25);
    textClearLine();

    int markup = 0;
    for (char c : text)
        if (c == '~' || c == '@') markup++;
    int visible = static_cast<int>(text.size()) - markup;
    int column = 40 - visible / 2;
    textGoto(column < 1 ? 1 : column, 25);

    std::string plain;
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (c != '~' && c != '@') {
            plain.push_back(c);
            continue;
        }
        writeInColour(7, plain);
        plain.clear();
        if (i + 1 < text.size()) {
            writeInColour(c == '~' ? 15 : 31, std::string(1, text[i + 1]));
            i++;
        }
    }
    writeInColour(7, plain);
    textColour(7);
    delayMs(200);
    toneOff();
}
