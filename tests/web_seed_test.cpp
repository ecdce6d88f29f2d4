// SPDX-License-Identifier: GPL-3.0-or-later
// The page's play folder as a new release finds it: the files the program
// only reads are brought up to date, the hall of fame and settings are kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/web/seed.h"
#include "tests/support/machine.h"

namespace fs = std::filesystem;

namespace
{

const std::vector<std::string> writtenFiles = {"HALL2.SCR", "HALL3.SCR", "HALL4.SCR",
                                               "KORVELIN.INI"};

void put(const fs::path &file, const std::string &bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string contentOf(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class SeedTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        root = makeScratchFolder("seed");
        ASSERT_FALSE(root.empty());
        fs::create_directory(installed());
        fs::create_directory(play());
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path installed() const { return fs::path(root) / "installed"; }
    fs::path play() const { return fs::path(root) / "play"; }
    std::string root;
};

TEST_F(SeedTest, ReadOnlyFilesFollowTheReleaseWrittenFilesStay)
{
    struct Case {
        const char *name;
        const char *stored; // nullptr: not in the play folder yet
        bool takesInstalled;
    };
    const Case cases[] = {
        {"TILES.TXT", "old tiles", true},  {"KORVELIN.TXT", "old pages", true},
        {"STROKE.FNT", nullptr, true},     {"HALL2.SCR", nullptr, true},
        {"HALL3.SCR", "ALICE\r\n", false}, {"HALL4.SCR", "BOB\r\n", false},
        {"KORVELIN.INI", "3\r\n", false},
    };
    for (const Case &c : cases) {
        put(installed() / c.name, std::string("installed ") + c.name);
        if (c.stored != nullptr) put(play() / c.name, c.stored);
    }
    EXPECT_TRUE(seedPlayFolder(installed().string(), play().string(), writtenFiles));
    for (const Case &c : cases) {
        std::string want = c.takesInstalled ? std::string("installed ") + c.name : c.stored;
        EXPECT_EQ(contentOf(play() / c.name), want) << c.name;
    }
    // Nothing is left under a temporary name, and a second pass finds
    // nothing to do.
    EXPECT_EQ(std::distance(fs::directory_iterator(play()), fs::directory_iterator()), 7);
    EXPECT_FALSE(seedPlayFolder(installed().string(), play().string(), writtenFiles));
}

TEST_F(SeedTest, AReadThatFailsIsNoCopy)
{
    // Reading a folder as a file opens but fails at the first read.
    fs::create_directory(installed() / "folder");
    EXPECT_FALSE(copyFile((installed() / "folder").string(), (play() / "TILES.TXT").string()));
    EXPECT_FALSE(fs::exists(play() / "TILES.TXT"));
    put(installed() / "TILES.TXT", "tiles");
    EXPECT_TRUE(copyFile((installed() / "TILES.TXT").string(), (play() / "TILES.TXT").string()));
    EXPECT_EQ(contentOf(play() / "TILES.TXT"), "tiles");
}

} // namespace
