// SPDX-License-Identifier: GPL-3.0-or-later
// The colour roles, the ten colour sets and the 53 tile pictures.
#include "screen/pictures.h"

#include <string>

#include "base/datafiles.h"
#include "game/state.h"
#include "platform/graphics.h"
#include "platform/mouse.h"

const uint8_t colourSets[11][9][3] = {
    {},
    // entry 2       3             4             5             6             8             9 10 13
    {{0, 0, 0},
     {63, 63, 63},
     {35, 0, 0},
     {40, 40, 40},
     {0, 0, 52},
     {0, 0, 40},
     {63, 0, 0},
     {63, 63, 0},
     {32, 32, 53}},
    {{63, 15, 0},
     {63, 63, 50},
     {0, 0, 0},
     {32, 32, 32},
     {63, 0, 42},
     {45, 20, 0},
     {32, 0, 63},
     {63, 63, 63},
     {57, 44, 25}},
    {{30, 30, 30},
     {63, 63, 53},
     {0, 32, 0},
     {35, 45, 45},
     {43, 10, 20},
     {0, 0, 0},
     {55, 63, 63},
     {63, 42, 42},
     {33, 33, 27}},
    {{10, 40, 15},
     {63, 63, 63},
     {0, 10, 10},
     {8, 28, 0},
     {38, 0, 0},
     {25, 35, 25},
     {32, 63, 63},
     {63, 63, 32},
     {36, 42, 42}},
    {{0, 15, 45},
     {63, 63, 63},
     {0, 0, 0},
     {35, 35, 40},
     {35, 32, 32},
     {40, 0, 0},
     {10, 48, 63},
     {0, 63, 32},
     {30, 37, 35}},
    {{50, 25, 25},
     {63, 63, 40},
     {40, 0, 0},
     {0, 0, 0},
     {43, 20, 32},
     {35, 35, 25},
     {63, 48, 63},
     {63, 48, 48},
     {45, 50, 35}},
    {{12, 12, 45},
     {0, 0, 35},
     {63, 63, 63},
     {35, 35, 55},
     {20, 20, 50},
     {54, 54, 54},
     {63, 63, 0},
     {63, 33, 33},
     {36, 36, 58}},
    {{25, 45, 40},
     {0, 0, 0},
     {40, 63, 30},
     {35, 30, 22},
     {58, 50, 15},
     {53, 43, 20},
     {0, 25, 0},
     {63, 10, 10},
     {20, 38, 20}},
    {{63, 30, 35},
     {0, 0, 0},
     {0, 63, 63},
     {55, 15, 15},
     {63, 30, 30},
     {63, 48, 48},
     {30, 30, 63},
     {40, 63, 40},
     {58, 35, 35}},
    {{48, 48, 55},
     {63, 63, 63},
     {0, 0, 15},
     {36, 36, 42},
     {23, 23, 33},
     {15, 15, 25},
     {63, 63, 10},
     {63, 10, 63},
     {30, 30, 45}},
};

void setColourRoles()
{
    backgroundColour = 2;
    inkColour = 3;
    tileColourR = 4;
    sideColour = 5;
    tileColourI = 6;
    faceColour = 8;
    tileColourC = 9;
    tileColourH = 10;
    disabledColour = 13;
    colourSet = 1;
}

namespace
{

constexpr int pictureSize = 24;

// The palette entry a letter of TILES.TXT names, or -1 for a character that
// repeats the pixel before it.
int letterEntry(char letter)
{
    switch (letter) {
    case 'W': return inkColour;
    case 'G': return sideColour;
    case 'B': return faceColour;
    case 'R': return tileColourR;
    case 'I': return tileColourI;
    case 'C': return tileColourC;
    case 'H': return tileColourH;
    default: return -1;
    }
}

// Where picture p is drawn while it loads: the tiles run up the left edge,
// along the top and down the right, the squares along the bottom.
void picturePlace(int p, int &x0, int &y0)
{
    if (p <= 13) {
        x0 = 14;
        y0 = 340 - 28 * (p - 1);
    } else if (p <= 33) {
        x0 = 42 + 28 * (p - 14);
        y0 = 4;
    } else if (p <= 46) {
        x0 = 602;
        y0 = 4 + 28 * (p - 34);
    } else {
        x0 = 224 + 28 * (p - 47);
        y0 = 450;
    }
}

// The register of each colour-set entry, in the order of colourSets.
constexpr int setRegisters[9] = {2, 3, 4, 5, 20, 56, 57, 58, 61};
// The order in which the entries are written: 2, 3, 4, 5, 6, 8, 13, 9, 10.
constexpr int writeOrder[9] = {0, 1, 2, 3, 4, 5, 8, 6, 7};

} // namespace

void loadTilePictures()
{
    openForReading(dataFile, dataDirectory, "TILES.TXT");
    // A file that opens with characters that name no colour starts on the
    // face colour, so such pixels look like an empty face.
    int entry = faceColour;
    for (int p = 1; p <= 53; ++p) {
        int x0 = 0, y0 = 0;
        picturePlace(p, x0, y0);
        for (int r = 1; r <= pictureSize; ++r) {
            std::string line = readLine(dataFile);
            for (int c = 1; c <= pictureSize; ++c) {
                if (c <= static_cast<int>(line.size())) {
                    int named = letterEntry(line[c - 1]);
                    if (named >= 0) entry = named;
                }
                PutPixel(x0 + c, y0 + r, entry);
            }
        }
        tilePictures[p].assign(ImageSize(x0 + 1, y0 + 1, x0 + pictureSize, y0 + pictureSize), 0);
        GetImage(x0 + 1, y0 + 1, x0 + pictureSize, y0 + pictureSize, tilePictures[p].data());
        readLine(dataFile);
    }
    closeFile(dataFile);
}

void applyColourSet()
{
    if (colourSet >= 1 && colourSet <= 10) {
        for (int i : writeOrder) {
            const uint8_t *rgb = colourSets[colourSet][i];
            SetRGBPalette(setRegisters[i], rgb[0], rgb[1], rgb[2]);
        }
    }
    while (mouseButtons() != 0) {
    }
}

int tilePicture(int value)
{
    return (value >= 0 && value <= 97) ? tilePictureIndex[value] : 47;
}

void drawPicture(int p, int x, int y)
{
    if (p < 1 || p > 53 || tilePictures[p].empty()) return;
    PutImage(x, y, tilePictures[p].data(), 0);
}
