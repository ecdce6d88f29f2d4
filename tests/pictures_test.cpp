// SPDX-License-Identifier: GPL-3.0-or-later
// The tile pictures file read into pictures, the colour sets programmed
// into the registers, the colour roles, and the shipped file's pictures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/datafiles.h"
#include "frontend/startup.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "screen/pictures.h"
#include "tests/support/machine.h"

namespace
{

// Checks the path from the tile file to the screen: loadTilePictures draws 53 pictures of 24 by 24
// pixels from letters and keeps each one for drawPicture. The rest covers the colours behind those
// letters, with setColourRoles giving each role its palette entry and applyColourSet programming
// the registers from colourSet. The fixture writes a TILES.TXT of its own into a scratch folder,
// while the last test reads the shipped file as plain text.
int pixel(int x, int y)
{
    return surface.pixels[y][x];
}

// Pixel (c, r) of picture p, both from 1, where loading drew it.
int loadedPixel(int p, int c, int r)
{
    int x0, y0;
    // The pictures stand around the screen 28 pixels apart, which is 24 and a gap of 4. Pictures 1
    // to 13 climb the left side from y 340 to 4, 14 to 33 run along the top, 34 to 46 go down the
    // right side and 47 to 53 lie along the bottom.
    if (p <= 13)
        x0 = 14, y0 = 340 - 28 * (p - 1);
    else if (p <= 33)
        x0 = 42 + 28 * (p - 14), y0 = 4;
    else if (p <= 46)
        x0 = 602, y0 = 4 + 28 * (p - 34);
    else
        x0 = 224 + 28 * (p - 47), y0 = 450;
    // Since c and r start at 1, (x0, y0) is the point just up and left of the first pixel.
    return pixel(x0 + c, y0 + r);
}

class Pictures : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        startMachine();
        dataDirectory = makeScratchFolder("pictures");
        ASSERT_FALSE(dataDirectory.empty());
        // The trailing separator is dropped here and put back where the file name is joined on.
        directory = dataDirectory.substr(0, dataDirectory.size() - 1);
    }
    void TearDown() override
    {
        // The file goes first, as a folder has to be empty before it can be removed.
        std::remove((directory + "/TILES.TXT").c_str());
        std::remove(directory.c_str());
    }
    void writeTiles(const std::vector<std::string> &lines)
    {
        std::ofstream out(directory + "/TILES.TXT", std::ios::binary);
        for (const std::string &line : lines)
            out << line << "\r\n";
    }
    std::string directory;
};

TEST_F(Pictures, LettersNameRolesAndOtherCharactersRepeat)
{
    writeTiles({
        "WWWW",                           // short: the rest of the row repeats W
        "RRRRRRRRRRRRRRRRRRRRRRRRCCCCCC", // only the first 24 count
        "xyzH?hG",                        // lower case and others repeat
        "BIC",
    });
    loadTilePictures();
    for (int c = 1; c <= 24; ++c) {
        EXPECT_EQ(loadedPixel(1, c, 1), inkColour) << c;
        EXPECT_EQ(loadedPixel(1, c, 2), tileColourR) << c;
    }
    // The x, y and z carry on the R from the end of row 2, which also shows that the six C beyond
    // column 24 were not taken.
    const int row3[] = {tileColourR, tileColourR, tileColourR, tileColourH,
                        tileColourH, tileColourH, sideColour,  sideColour};
    for (int c = 1; c <= 8; ++c)
        EXPECT_EQ(loadedPixel(1, c, 3), row3[c - 1]) << c;
    EXPECT_EQ(loadedPixel(1, 24, 3), sideColour);
    EXPECT_EQ(loadedPixel(1, 1, 4), faceColour);
    EXPECT_EQ(loadedPixel(1, 2, 4), tileColourI);
    EXPECT_EQ(loadedPixel(1, 3, 4), tileColourC);
    // The file ends early: everything after takes the last colour read.
    EXPECT_EQ(loadedPixel(1, 24, 4), tileColourC);
    EXPECT_EQ(loadedPixel(1, 12, 24), tileColourC);
    // These include the first and last picture on each side of the screen, except picture 1.
    for (int p : {2, 13, 14, 33, 34, 46, 47, 53})
        EXPECT_EQ(loadedPixel(p, 1, 1), tileColourC) << p;
    // The saved picture is what was drawn.
    ClearViewPort();
    // The screen has just been cleared, so these pixels come from the kept picture. Its column 1
    // lands on x 100 and column 24 on x 123, and x 124 stays 0.
    drawPicture(1, 100, 100);
    EXPECT_EQ(pixel(100, 100), inkColour);
    EXPECT_EQ(pixel(123, 101), tileColourR);
    EXPECT_EQ(pixel(103, 102), tileColourH);
    EXPECT_EQ(pixel(124, 100), 0);
}

TEST_F(Pictures, SeparatorLinesAreSkippedAndLinesCarryAcrossPictures)
{
    std::vector<std::string> lines;
    for (int p = 1; p <= 53; ++p) {
        for (int r = 1; r <= 24; ++r)
            lines.push_back(r == 1 && p % 2 ? "R" : (r == 1 ? "I" : ""));
        // Were this 25th line taken as pixels, its W would bring ink into the next picture and
        // push the rows after it down by one.
        lines.push_back("WWWWWWWWWWWWWWWWWWWWWWWW");
    }
    writeTiles(lines);
    loadTilePictures();
    for (int p = 1; p <= 53; ++p) {
        const int colour = p % 2 ? tileColourR : tileColourI;
        EXPECT_EQ(loadedPixel(p, 1, 1), colour) << p;
        EXPECT_EQ(loadedPixel(p, 24, 24), colour) << p;
        EXPECT_FALSE(tilePictures[p].empty());
    }
}

TEST_F(Pictures, PixelsBeforeTheFirstLetterTakeTheFaceColour)
{
    // No colour has been read when the four marks come, so they show the starting colour; the W in
    // column 5 then changes it to ink.
    writeTiles({"..--W"});
    loadTilePictures();
    EXPECT_EQ(loadedPixel(1, 1, 1), faceColour);
    EXPECT_EQ(loadedPixel(1, 4, 1), faceColour);
    EXPECT_EQ(loadedPixel(1, 5, 1), inkColour);
}

TEST_F(Pictures, ColourSetsProgramTheirNineRegisters)
{
    // These are the registers that the standard 16-colour palette gives to entries 2, 3, 4, 5, 6,
    // 8, 9, 10 and 13, the same entries the colour roles use.
    const int registers[9] = {2, 3, 4, 5, 20, 56, 57, 58, 61};
    for (int set = 1; set <= 10; ++set) {
        colourSet = uint8_t(set);
        applyColourSet();
        for (int i = 0; i < 9; ++i)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(surface.registers[registers[i]][k], colourSets[set][i][k])
                    << "set " << set << " register " << registers[i];
    }
    EXPECT_EQ(colourSets[1][1][0], 63);  // set 1 ink is white
    EXPECT_EQ(colourSets[7][1][2], 35);  // set 7 ink is dark blue
    EXPECT_EQ(colourSets[10][8][2], 45); // set 10 inactive ink
}

TEST_F(Pictures, SetsOutsideOneToTenChangeNothing)
{
    colourSet = 3;
    applyColourSet();
    uint8_t before[64][3];
    // All 64 registers are compared, so a change outside the nine would be caught as well.
    std::memcpy(before, surface.registers, sizeof before);
    // 0 and 11 lie just outside the range, and 255 is the most a byte can hold.
    for (int set : {0, 11, 255}) {
        colourSet = uint8_t(set);
        applyColourSet();
        EXPECT_EQ(std::memcmp(before, surface.registers, sizeof before), 0) << set;
    }
}

TEST_F(Pictures, ApplyingASetWaitsForTheButtonsToBeReleased)
{
    headlessSetButtons(1);
    int reads = 0;
    headlessOnRead = [&](ReadKind kind) {
        // Only button reads are counted, because the second test is skipped for other kinds. The
        // button is let go during the fifth.
        if (kind == ReadKind::mouseButtons && ++reads == 5) headlessSetButtons(0);
    };
    colourSet = 2;
    applyColourSet();
    // Exactly five means that the fifth read already saw the release and ended the wait.
    EXPECT_EQ(reads, 5);
}

TEST_F(Pictures, RolesAreTheirFixedEntries)
{
    colourSet = 7;
    setColourRoles();
    const int roles[] = {backgroundColour, inkColour,   tileColourR, sideColour,    tileColourI,
                         faceColour,       tileColourC, tileColourH, disabledColour};
    const int entries[] = {2, 3, 4, 5, 6, 8, 9, 10, 13};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(roles[i], entries[i]);
    // Setting the roles also puts the set back to 1, so it has to come before the settings are
    // read or the set from the file would be lost.
    EXPECT_EQ(colourSet, 1);
}

TEST(TilesFile, TheShippedFileHasFiftyThreePicturesOfAllowedLetters)
{
    std::ifstream in(KORVELIN_SOURCE_DIR "/data/TILES.TXT", std::ios::binary);
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < all.size()) {
        const size_t end = all.find("\r\n", start);
        // A bare line feed is not accepted as a line end, and the last line needs its CR LF too.
        ASSERT_NE(end, std::string::npos) << "a line without CR LF at " << start;
        lines.push_back(all.substr(start, end - start));
        start = end + 2;
    }
    // 53 pictures of 24 rows and a separator each make 53 x 25 = 1325 lines.
    ASSERT_EQ(lines.size(), 1325u);
    for (size_t i = 0; i < lines.size(); ++i) {
        if ((i + 1) % 25 == 0) continue; // separator
        // The loader would fill up a short row, but the shipped file has to spell out all 24
        // pixels.
        ASSERT_EQ(lines[i].size(), 24u) << "line " << i + 1;
        EXPECT_EQ(lines[i].find_first_not_of("WGBRICH"), std::string::npos) << "line " << i + 1;
    }
}

} // namespace
