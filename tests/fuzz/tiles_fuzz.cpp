// SPDX-License-Identifier: GPL-3.0-or-later
// The tile pictures TILES.TXT through loadTilePictures.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/backend.h"
#include "platform/graphics.h"
#include "screen/pictures.h"
#include "tests/fuzz/fuzz_support.h"

namespace
{

// Gives the corner of picture p's place, in four runs around the screen: 1 to 13 up the left side,
// 14 to 33 along the top, 34 to 46 down the right side, the rest along the bottom. Picture 13 gets
// y0 = 340 - 28 * 12 = 4.
void picturePlace(int p, int &x0, int &y0)
{
    if (p <= 13) {
        x0 = 14, y0 = 340 - 28 * (p - 1);
    } else if (p <= 33) {
        x0 = 42 + 28 * (p - 14), y0 = 4;
    } else if (p <= 46) {
        x0 = 602, y0 = 4 + 28 * (p - 34);
    } else {
        x0 = 224 + 28 * (p - 47), y0 = 450;
    }
}

bool isRoleEntry(int entry)
{
    for (int role :
         {inkColour, sideColour, faceColour, tileColourR, tileColourI, tileColourC, tileColourH})
        if (entry == role) return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    resetMachine();
    putDataFile("TILES.TXT", data, size);
    // Pictures left from an earlier input would pass the size check below even if this load filled
    // none.
    for (std::vector<uint8_t> &picture : tilePictures)
        picture.clear();
    int status = runReader(loadTilePictures);
    // Every line of a readable file reads, however it looks.
    if (status != readerReturned)
        finding("a readable picture file ended the program with " + std::to_string(status));
    // ImageSize takes inclusive corners, so 0 to 23 means 24 by 24 pixels.
    const unsigned pictureBytes = ImageSize(0, 0, 23, 23);
    for (int p = 1; p <= 53; p++) {
        if (tilePictures[p].size() != pictureBytes)
            finding("picture " + std::to_string(p) + " has " +
                    std::to_string(tilePictures[p].size()) + " bytes");
        int x0 = 0, y0 = 0;
        picturePlace(p, x0, y0);
        // The picture lies one pixel inside its place, hence the + 1 on both axes.
        for (int y = y0 + 1; y <= y0 + 24; y++)
            for (int x = x0 + 1; x <= x0 + 24; x++)
                if (!isRoleEntry(surface.pixels[y][x]))
                    finding("picture " + std::to_string(p) + " has a pixel of entry " +
                            std::to_string(surface.pixels[y][x]));
    }
    return 0;
}
