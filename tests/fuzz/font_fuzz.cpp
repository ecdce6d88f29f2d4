// SPDX-License-Identifier: GPL-3.0-or-later
// Our font file STROKE.FNT through InitGraph, which loads it from the driver
// directory. A font that loads must draw every character inside its measured
// box at every scale; one that does not must leave the font before it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/backend.h"
#include "platform/font.h"
#include "platform/graphics.h"
#include "tests/fuzz/fuzz_support.h"

namespace
{

constexpr int originX = 16, originY = 16, margin = 8;

std::string printableCharacters()
{
    std::string all;
    for (int c = 32; c <= 126; c++)
        all.push_back(static_cast<char>(c));
    return all;
}

bool surfaceIsBlank()
{
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
            if (surface.pixels[y][x] != 0) return false;
    return true;
}

// Draws c and wipes it again; a pixel outside the box is a finding.
void checkCharacterInBox(char c, const std::string &styleName)
{
    std::string text(1, c);
    int w = TextWidth(text), h = TextHeight(text);
    OutTextXY(originX, originY, text);
    for (int y = originY - margin; y < originY + h + margin && y < 480; y++)
        for (int x = originX - margin; x < originX + w + margin && x < 640; x++) {
            if (surface.pixels[y][x] == 0) continue;
            bool inside = x >= originX && x < originX + w && y >= originY && y < originY + h;
            if (!inside)
                finding("character " + std::to_string(c) + " at " + styleName + " draws (" +
                        std::to_string(x - originX) + ", " + std::to_string(y - originY) +
                        ") outside its " + std::to_string(w) + " x " + std::to_string(h));
            surface.pixels[y][x] = 0;
        }
}

void checkStyle(const std::string &styleName)
{
    for (int c = 32; c <= 126; c++)
        checkCharacterInBox(static_cast<char>(c), styleName);
    if (!surfaceIsBlank()) finding("a character at " + styleName + " draws far outside its box");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    resetMachine();
    // Each input starts from the installed font, whatever the one before
    // loaded.
    InitGraph(KORVELIN_SOURCE_DIR "/data/");
    const std::string all = printableCharacters();
    const int widthBefore = TextWidth(all), heightBefore = TextHeight(all);
    putDataFile(strokeFontFileName, data, size);
    InitGraph(fuzzFolder());
    if (GraphResult() != grOk) {
        if (TextWidth(all) != widthBefore || TextHeight(all) != heightBefore)
            finding("a font that did not load changed the font in use");
        return 0;
    }
    std::memset(surface.pixels, 0, sizeof surface.pixels);
    SetColor(15);
    for (int size : {1, 4, 10}) {
        SetTextStyle(2, 0, size);
        checkStyle("size " + std::to_string(size));
    }
    SetUserCharSize(16, 10, 20, 10);
    checkStyle("16/10 by 20/10");
    SetUserCharSize(3, 1, 5, 1);
    checkStyle("3/1 by 5/1");
    return 0;
}
