// SPDX-License-Identifier: GPL-3.0-or-later
// The shared data-file object: messages, reading rules, failure statuses and
// the rewrite that never leaves a half-written file.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/datafiles.h"
#include "platform/files.h"
#include "platform/headless/headless.h"
#include "tests/support/machine.h"

namespace fs = std::filesystem;

namespace
{

// Reads, writes and replaces small files in a scratch folder and compares the returned messages,
// the bytes on disk and the number of entries left. Most tests go through the shared dataFile
// object, which opens one file at a time. A failed open only returns a message, and the program
// ends with an exit status at the first read or write after it. New contents go to a temporary
// file that takes the old file's place at the close, so the tests look at the folder both before
// and after that call. Tests that end the program do so in a child process.
class FilesTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        resetMachine();
        directory = makeScratchFolder("files");
        // A fatal check here keeps the test body from running with an empty folder name, which
        // would turn its paths into ones relative to the working directory.
        ASSERT_FALSE(directory.empty());
    }
    void TearDown() override
    {
        // The close comes before the removal, so that a test that stopped halfway leaves no open
        // file or unfinished rewrite to the next one.
        closeFile(dataFile);
        fs::remove_all(directory);
    }

    void put(const std::string &name, const std::string &bytes)
    {
        // Binary mode keeps CR and LF exactly as given. The stream is a temporary object, so the
        // file is flushed and closed by the end of the statement.
        std::ofstream(directory + name, std::ios::binary) << bytes;
    }
    std::string get(const std::string &name)
    {
        std::ifstream in(directory + name, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // Counts every entry, whatever its name, so a temporary file left behind shows up as one too
    // many.
    int filesInDirectory()
    {
        int count = 0;
        for (auto &entry : fs::directory_iterator(directory)) {
            (void)entry;
            count++;
        }
        return count;
    }

    std::string directory;
};

// Files may grow to this many bytes only, as under a shell's ulimit -f; the
// signal the system sends past the limit is left at its default, which ends
// a program that does not ignore it in the middle of the write.
void limitFileSize(rlim_t bytes)
{
    std::signal(SIGXFSZ, SIG_DFL);
    rlimit limit{};
    // The hard limit is lowered too, and an ordinary process cannot raise it again. This is
    // therefore called only inside EXPECT_EXIT, where it affects the child process alone.
    limit.rlim_cur = limit.rlim_max = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

// Numbers with no text of their own, such as 5 and 104, fall back to the general message with the
// number in it.
TEST(FileMessage, TableAndOtherNumbers)
{
    const std::pair<int, const char *> cases[] = {
        {0, "OK"},
        {2, "File ~N~O~T Found"},
        {3, "Path ~N~O~T Found"},
        {100, "Disk Read Error"},
        {152, "Drive ~N~O~T Ready"},
        {5, "IO-Error Code: 5"},
        {104, "IO-Error Code: 104"},
    };
    for (auto [number, message] : cases)
        EXPECT_EQ(fileMessage(number), message) << number;
}

TEST_F(FilesTest, OpenFailuresBecomeMessages)
{
    // A folder exists under the requested name but cannot be used as a file. It gives code 5 for
    // reading and for writing alike, not the message for a missing file.
    fs::create_directory(directory + "FOLDER");
    EXPECT_EQ(openForReading(dataFile, directory, "MISSING.TXT"), "File ~N~O~T Found");
    EXPECT_FALSE(dataFile.open);
    EXPECT_EQ(openForReading(dataFile, directory + "NOWHERE/", "A.TXT"), "Path ~N~O~T Found");
    EXPECT_EQ(openForReading(dataFile, directory, "FOLDER"), "IO-Error Code: 5");
    EXPECT_EQ(openForWriting(dataFile, directory + "NOWHERE/", "A.TXT"), "Path ~N~O~T Found");
    EXPECT_EQ(openForWriting(dataFile, directory, "FOLDER"), "IO-Error Code: 5");
    put("A.TXT", "x\r\n");
    EXPECT_EQ(openForReading(dataFile, directory, "A.TXT"), "OK");
    EXPECT_TRUE(dataFile.open);
    EXPECT_EQ(dataFile.path, directory + "A.TXT");
}

TEST_F(FilesTest, LinesEndAtCrLfOrLfAndReadingPastTheEndGivesEmptyAndZero)
{
    put("A.TXT", "first\r\nsecond\nthird\r\n  42 rest of line\r\n-7\n");
    openForReading(dataFile, directory, "A.TXT");
    EXPECT_EQ(readLine(dataFile), "first");
    EXPECT_EQ(readLine(dataFile), "second");
    EXPECT_EQ(readLine(dataFile), "third");
    // Leading blanks are skipped, and whatever follows the number after a blank is dropped with
    // its line, so the next read starts at -7.
    EXPECT_EQ(readNumberLine(dataFile), 42);
    EXPECT_EQ(readNumberLine(dataFile), -7);
    // Reading past the end is not an error and may be repeated: text comes back empty and numbers
    // as 0.
    EXPECT_EQ(readLine(dataFile), "");
    EXPECT_EQ(readNumberLine(dataFile), 0);
    EXPECT_EQ(readLine(dataFile), "");
    closeFile(dataFile);
}

TEST_F(FilesTest, LongLinesAreCutAndTheirRestSkipped)
{
    put("A.TXT", std::string(300, 'x') + "\r\nABCDEFGHIJKLMN\r\nnext\r\n");
    openForReading(dataFile, directory, "A.TXT");
    // Of the 300 characters, 255 are kept and the other 45 skipped. Without the skip the next call
    // would return those 45 instead of the line of letters.
    EXPECT_EQ(readLine(dataFile), std::string(255, 'x'));
    EXPECT_EQ(readLine(dataFile, 10), "ABCDEFGHIJ");
    EXPECT_EQ(readLine(dataFile), "next");
    closeFile(dataFile);
}

TEST_F(FilesTest, NumbersSkipBlankAndEmptyLinesBeforeThem)
{
    put("A.TXT", "\r\n\r\n   5\r\nafter\r\n12\r\n");
    openForReading(dataFile, directory, "A.TXT");
    // The two empty lines and the leading blanks are passed over to reach the 5. The rest of its
    // line is consumed as well, so the following readLine gives "after" and not an empty string.
    EXPECT_EQ(readNumberLine(dataFile), 5);
    EXPECT_EQ(readLine(dataFile), "after");
    // A number at the very end, without a line end.
    EXPECT_EQ(readNumberLine(dataFile), 12);
    closeFile(dataFile);
}

// The failed open does not end the program; the read after it does. The expected text also
// requires the message to name the file.
TEST_F(FilesTest, ReadingAFileThatDidNotOpenStopsWith104)
{
    EXPECT_EXIT(
        {
            openForReading(dataFile, directory, "MISSING.TXT");
            readLine(dataFile);
        },
        ::testing::ExitedWithCode(104),
        "korvelin: cannot read .*MISSING.TXT \\(exit status 104\\)");
}

TEST_F(FilesTest, WritingAFileThatDidNotOpenStopsWith105)
{
    EXPECT_EXIT(
        {
            openForWriting(dataFile, directory + "NOWHERE/", "A.TXT");
            writeLine(dataFile, "x");
        },
        ::testing::ExitedWithCode(105), "cannot write .*NOWHERE/A.TXT \\(exit status 105\\)");
}

TEST_F(FilesTest, ANumberThatIsNotDecimalStopsWith106)
{
    // The number must be decimal and end at a blank or the line end. "12abc" and "0x10" begin with
    // digits but are refused, not cut to 12 and 0, and a lone minus sign is no number.
    for (const char *text : {"abc\r\n", "12abc\r\n", "-\r\n", "0x10\r\n"}) {
        put("A.TXT", text);
        EXPECT_EXIT(
            {
                openForReading(dataFile, directory, "A.TXT");
                readNumberLine(dataFile);
            },
            ::testing::ExitedWithCode(106), "A.TXT \\(exit status 106\\)")
            << text;
    }
}

TEST_F(FilesTest, WritingGivesCrLfLinesAndReplacesTheOldFileOnClose)
{
    put("A.TXT", "old contents that are longer\r\n");
    EXPECT_EQ(openForWriting(dataFile, directory, "A.TXT"), "OK");
    writeLine(dataFile, "one");
    writeLine(dataFile, "");
    writeLine(dataFile, "three");
    // Until the close the old file stays as it was.
    EXPECT_EQ(get("A.TXT"), "old contents that are longer\r\n");
    closeFile(dataFile);
    EXPECT_EQ(get("A.TXT"), "one\r\n\r\nthree\r\n");
    // One entry means that the temporary file became A.TXT and did not stay beside it.
    EXPECT_EQ(filesInDirectory(), 1);
    EXPECT_FALSE(dataFile.open);
}

TEST_F(FilesTest, AFailedWriteLeavesTheOldFileWholeAndNoTemporaryFile)
{
    put("A.TXT", "OLD\r\n");
    // A hundred lines of 102 bytes, with their CR and LF, come to 10200 bytes, far above the limit
    // of 1000. The child process ends with status 101, and the parent then inspects what it left
    // on disk.
    EXPECT_EXIT(
        {
            limitFileSize(1000);
            openForWriting(dataFile, directory, "A.TXT");
            for (int i = 0; i < 100; i++)
                writeLine(dataFile, std::string(100, 'n'));
            closeFile(dataFile);
        },
        ::testing::ExitedWithCode(101), "cannot write .*A.TXT \\(exit status 101\\)");
    EXPECT_EQ(get("A.TXT"), "OLD\r\n");
    EXPECT_EQ(filesInDirectory(), 1);
}

// The platform's replacement on its own: the old file stays until the new
// one is finished, and a replacement given up leaves nothing behind.
TEST_F(FilesTest, ANewFileTakesTheOldOnesPlaceOnlyWhenFinished)
{
    put("A.TXT", "OLD\r\n");
    const std::string path = directory + "A.TXT";
    const std::string bytes = "NEW\r\n";
    // Giving up comes first because both rounds expect to find OLD. The other way round, the
    // second round would start with NEW.
    for (bool finish : {false, true}) {
        OpenFile file;
        ASSERT_EQ(fileBeginReplace(path, file), 0);
        ASSERT_EQ(fileWrite(file, bytes.data(), bytes.size()), 0);
        EXPECT_EQ(get("A.TXT"), "OLD\r\n");
        EXPECT_EQ(filesInDirectory(), 2) << "the new file lies beside the old one";
        if (finish) {
            EXPECT_EQ(fileFinishReplace(file, path), 0);
        }
        // The same close serves both outcomes: after a finished replacement it leaves the new file
        // in place, and without one it removes the temporary file.
        fileClose(file);
        EXPECT_EQ(get("A.TXT"), finish ? "NEW\r\n" : "OLD\r\n") << finish;
        EXPECT_EQ(filesInDirectory(), 1) << finish;
    }
    OpenFile file;
    EXPECT_EQ(fileOpenForReading(directory + "MISSING.TXT", file), fileNotFound);
    // A failed open leaves no stream behind, so there is nothing to close.
    EXPECT_EQ(file.stream, nullptr);
}

TEST_F(FilesTest, AFileThatMayNotBeWrittenIsNotReplaced)
{
    if (geteuid() == 0) GTEST_SKIP() << "root may write every file";
    put("A.TXT", "OLD\r\n");
    // Only the file is read-only. The folder still allows renaming, which would be enough to
    // replace the file, so the refusal has to come from a check of the file itself.
    fs::permissions(directory + "A.TXT", fs::perms::owner_read);
    EXPECT_EQ(openForWriting(dataFile, directory, "A.TXT"), "IO-Error Code: 5");
    EXPECT_EXIT(writeLine(dataFile, "x"), ::testing::ExitedWithCode(105), "");
    EXPECT_EQ(get("A.TXT"), "OLD\r\n");
}

TEST_F(FilesTest, OneObjectServesFilesInTurn)
{
    put("A.TXT", "a\r\n");
    put("B.TXT", "b\r\n");
    openForReading(dataFile, directory, "A.TXT");
    // A file left open by mistake is closed by the next open.
    openForReading(dataFile, directory, "B.TXT");
    EXPECT_EQ(readLine(dataFile), "b");
    closeFile(dataFile);
    // C.TXT is opened for writing but never closed here. The next open has to give it up, not
    // finish it, so neither C.TXT nor its temporary file remains.
    openForWriting(dataFile, directory, "C.TXT");
    openForReading(dataFile, directory, "A.TXT");
    EXPECT_EQ(readLine(dataFile), "a");
    closeFile(dataFile);
    // The unfinished C.TXT was dropped.
    EXPECT_EQ(filesInDirectory(), 2);
}

// Each link of a chain stays a link; the file at its end gets the new
// contents in its own folder, and no temporary file is left anywhere.
TEST_F(FilesTest, ALinkedFileIsReplacedWhereTheLinkLeads)
{
    fs::create_directory(directory + "shared");
    fs::create_directory(directory + "play");
    const struct {
        const char *what;
        // Links are created in the order listed. A relative target is resolved from the folder of
        // the link itself, which is why those inside play start with "../" to reach shared.
        std::vector<std::pair<std::string, std::string>> links; // link, target
        const char *file;
    } cases[] = {
        {"relative link", {{"play/A.TXT", "../shared/A.TXT"}}, "shared/A.TXT"},
        {"absolute link", {{"play/A.TXT", directory + "shared/A.TXT"}}, "shared/A.TXT"},
        {"chain of links",
         {{"play/A.TXT", "B.TXT"}, {"play/B.TXT", "../shared/A.TXT"}},
         "shared/A.TXT"},
        {"link to a file not there yet", {{"play/A.TXT", "../shared/NEW.TXT"}}, "shared/NEW.TXT"},
    };
    for (const auto &c : cases) {
        // The cases share both folders, so each one starts by emptying them. Removing a link
        // removes only the link, not the file it leads to.
        for (const char *folder : {"shared", "play"})
            for (auto &entry : fs::directory_iterator(directory + folder))
                fs::remove(entry.path());
        // In the last case the target is left out on purpose: the write has to create it at the
        // end of the link.
        if (std::string(c.file) == "shared/A.TXT") put("shared/A.TXT", "OLD\r\n");
        for (const auto &[link, target] : c.links)
            fs::create_symlink(target, directory + link);

        EXPECT_EQ(openForWriting(dataFile, directory + "play/", "A.TXT"), "OK") << c.what;
        writeLine(dataFile, "NEW");
        closeFile(dataFile);

        EXPECT_EQ(get(c.file), "NEW\r\n") << c.what;
        // Counts up for each link and down for each entry in play, so 0 means as many entries as
        // links. A temporary file there would give -1.
        int entries = 0;
        for (const auto &[link, target] : c.links) {
            EXPECT_TRUE(fs::is_symlink(directory + link)) << c.what << ": " << link;
            entries++;
        }
        for (auto &entry : fs::directory_iterator(directory + "play")) {
            (void)entry;
            entries--;
        }
        EXPECT_EQ(entries, 0) << c.what << ": the play folder holds more than its links";
        // The replaced file must be alone in shared, which rules out a temporary file left next to
        // it.
        EXPECT_EQ(
            std::distance(fs::directory_iterator(directory + "shared"), fs::directory_iterator()),
            1)
            << c.what;
    }
}

TEST_F(FilesTest, ALoopOfLinksIsAFileThatCannotBeWritten)
{
    // A leads to B and B back to A, so following them never reaches a file. The system reports
    // ELOOP, which has no text of its own and appears as a number.
    fs::create_symlink("B.TXT", directory + "A.TXT");
    fs::create_symlink("A.TXT", directory + "B.TXT");
    EXPECT_EQ(openForWriting(dataFile, directory, "A.TXT"),
              "IO-Error Code: " + std::to_string(ELOOP));
    EXPECT_EXIT(writeLine(dataFile, "x"), ::testing::ExitedWithCode(105), "A.TXT");
}

// Only the game's own temporary names, and only those left for more than
// an hour: a fresh one may be another game's rewrite in progress. A
// player's own copies, named as a temporary was before it was marked, stay.
// The sweep counts whole seconds of a clock that may lag the file times by a
// tick, so the case just past the hour keeps a few seconds' margin.
TEST_F(FilesTest, StaleTemporaryFilesOfADataFileAreRemoved)
{
    // A name qualifies only if it is the data file's name, then ".korvelin-", then exactly six
    // letters or digits. "x1" is too short, "abcdefg" has seven characters and "ab-def" contains a
    // hyphen. A matching name must also be old enough: "fresh1" is only 60 seconds old and stays.
    const struct {
        const char *name;
        long ageSeconds;
        bool removed;
    } cases[] = {
        {"HALL2.SCR.korvelin-a1B2c3", 2 * 3600, true},
        {"HALL2.SCR.korvelin-Zz9900", 3605, true},
        {"HALL2.SCR.korvelin-fresh1", 60, false},
        {"HALL2.SCR.korvelin-x1", 2 * 3600, false},
        {"HALL2.SCR.korvelin-abcdefg", 2 * 3600, false},
        {"HALL2.SCR.korvelin-ab-def", 2 * 3600, false},
        {"HALL3.SCR.korvelin-a1B2c3", 2 * 3600, false},
        {"HALL2.SCR", 2 * 3600, false},
        {"HALL2.SCR.backup", 2 * 3600, false},
        {"HALL2.SCR.a1B2c3", 2 * 3600, false},
        {"HALL2.SCR.korvelina1B2c3", 2 * 3600, false},
    };
    const auto now = fs::file_time_type::clock::now();
    for (const auto &c : cases) {
        put(c.name, "x");
        // The time is set after the write, because writing would make the file new again. All ages
        // are measured from the same moment.
        fs::last_write_time(directory + c.name, now - std::chrono::seconds(c.ageSeconds));
    }
    // The limit is given in seconds. HALL3's temporary has the right form and age but stays,
    // because the sweep covers only the file named in the call.
    removeStaleTemporaries(directory + "HALL2.SCR", 3600);
    for (const auto &c : cases)
        EXPECT_EQ(fs::exists(directory + c.name), !c.removed) << c.name;
}

TEST_F(FilesTest, TheTemporaryFilesOfALinkedFileAreSweptWhereTheLinkLeads)
{
    fs::create_directory(directory + "shared");
    put("shared/KORVELIN.INI", "1\r\n");
    put("shared/KORVELIN.INI.korvelin-q1w2e3", "old");
    fs::last_write_time(directory + "shared/KORVELIN.INI.korvelin-q1w2e3",
                        fs::file_time_type::clock::now() - std::chrono::hours(2));
    // The link stands in the main folder while the old temporary lies in shared, so a sweep beside
    // the link alone would miss it. The data file itself has to survive.
    fs::create_symlink("shared/KORVELIN.INI", directory + "KORVELIN.INI");
    removeStaleTemporaries(directory + "KORVELIN.INI", 3600);
    EXPECT_FALSE(fs::exists(directory + "shared/KORVELIN.INI.korvelin-q1w2e3"));
    EXPECT_TRUE(fs::exists(directory + "shared/KORVELIN.INI"));
}

} // namespace
