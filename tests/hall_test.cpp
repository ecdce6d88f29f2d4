// SPDX-License-Identifier: GPL-3.0-or-later
// The hall of fame: who enters, the sort, the file and the table shown.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/datafiles.h"
#include "base/text.h"
#include "frontend/halloffame.h"
#include "frontend/startup.h"
#include "game/hall.h"
#include "game/state.h"
#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "screen/buttons.h"
#include "screen/pictures.h"
#include "tests/support/machine.h"

namespace fs = std::filesystem;

namespace
{

// One entry of the table as the file holds it, on three lines: name, date and score.
struct Row {
    std::string name, date;
    int score;
};

// Gives each test an empty folder of its own and a fixed date, so that new entries read "
// 3/MAR/2001". With two players the table in use is HALL2.SCR; a test that changes playerCount
// needs the file of that number.
class HallTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        startKeyboardMachine();
        headlessSetStart("2001-03-03 12:00:00.00");
        dataDirectory = makeScratchFolder("hall");
        ASSERT_FALSE(dataDirectory.empty());
        gameState.playerCount = 2;
        for (int p = 1; p <= 4; p++) {
            players[p].name = "P" + std::to_string(p);
            players[p].score = 0;
            players[p].hintUsed = false;
        }
    }
    void TearDown() override
    {
        // The tests' hooks capture local variables by reference, so they must be gone before
        // another test reads or delays.
        headlessOnRead = nullptr;
        headlessOnDelay = nullptr;
        fs::remove_all(dataDirectory);
    }

    // A table of twelve: the scores given, names A, B, C, ...
    void writeTable(const std::vector<int> &scores, const std::string &name = "HALL2.SCR")
    {
        // Binary mode keeps the CR LF pairs exactly as written.
        std::ofstream out(dataDirectory + name, std::ios::binary);
        for (size_t i = 0; i < scores.size(); i++)
            out << static_cast<char>('A' + i) << "\r\n 1/JAN/2000\r\n" << scores[i] << "\r\n";
    }
    std::string fileText(const std::string &name = "HALL2.SCR")
    {
        std::ifstream in(dataDirectory + name, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // Reads the file back three lines at a time. getline removes the line feed and pop_back the
    // carriage return, which leaves the line non-empty even for a blank name; stoi stops at the
    // score's own carriage return.
    std::vector<Row> table()
    {
        std::vector<Row> rows;
        std::istringstream in(fileText());
        std::string name, date, score;
        while (std::getline(in, name) && std::getline(in, date) && std::getline(in, score)) {
            name.pop_back();
            date.pop_back();
            rows.push_back({name, date, std::stoi(score)});
        }
        return rows;
    }
    void type(const std::string &codes) { typeKeys(codes); }
    std::vector<std::string> names()
    {
        std::vector<std::string> result;
        for (const Row &r : table())
            result.push_back(r.name);
        return result;
    }

    // Direct access to the fed keys, for codes such as the 0 that begins an extended key.
    std::deque<uint8_t> &keys = fedKeys;
};

// Twelve scores make a full table, and its last one, 10, is what a new score has to beat.
const std::vector<int> descending = {120, 110, 100, 90, 80, 70, 60, 50, 40, 30, 20, 10};

// The sign counts in the width, so -86 in four places is "-086". A number longer than the width is
// written whole, as 12345 is.
TEST(PadNumber, Cases)
{
    const struct {
        int value;
        char fill;
        int width;
        const char *text;
    } cases[] = {
        {5, ' ', 2, " 5"},
        {12, ' ', 2, "12"},
        {37, '0', 4, "0037"},
        {12345, '0', 4, "12345"},
        {0, '0', 4, "0000"},
        {7, 'x', 0, "7"},
        // A negative number: the sign first, then every digit.
        {-86, '0', 4, "-086"},
        {-25, '0', 4, "-025"},
        {-1, '0', 4, "-001"},
        {-1234, '0', 4, "-1234"},
        {-30000, '0', 4, "-30000"},
        {-32768, '0', 4, "-32768"},
        {-5, ' ', 3, " -5"},
    };
    for (auto c : cases)
        EXPECT_EQ(padNumber(static_cast<int16_t>(c.value), c.fill, c.width), c.text) << c.value;
}

TEST(HallText, DatesAndFileNames)
{
    // A day of one digit is filled with a blank, so the dates keep the same length.
    EXPECT_EQ(hallDateText(2001, 3, 3), " 3/MAR/2001");
    EXPECT_EQ(hallDateText(2001, 12, 21), "21/DEC/2001");
    EXPECT_EQ(hallDateText(1997, 10, 9), " 9/OCT/1997");
    EXPECT_EQ(hallFileName(2), "HALL2.SCR");
    EXPECT_EQ(hallFileName(4), "HALL4.SCR");
}

TEST(HallSort, ExchangeSortOrderOfEqualScores)
{
    // Places run from 1 to 12; element 0 takes no part.
    HallEntry entries[13];
    const int scores[13] = {0, 9, 6, 6, 6, 5, 4, 3, 2, 1, 1, 1, 8};
    const char *labels[13] = {"", "N9", "A", "B", "C", "E", "F", "G", "H", "I", "J", "K", "NEW"};
    for (int i = 1; i <= 12; i++) {
        entries[i].score = static_cast<int16_t>(scores[i]);
        entries[i].name = labels[i];
    }
    sortHallEntries(entries);
    const char *expected[13] = {"", "N9", "NEW", "B", "C", "A", "E", "F", "G", "H", "J", "K", "I"};
    for (int i = 1; i <= 12; i++)
        EXPECT_EQ(entries[i].name, expected[i]) << i;
}

TEST_F(HallTest, AnEqualScoreDoesNotEnterOneMoreDoes)
{
    writeTable(descending);
    players[1].score = 10;
    players[2].score = 11;
    enterHallOfFame();
    std::vector<Row> rows = table();
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[10].name, "K");
    EXPECT_EQ(rows[11].name, "P2");
    EXPECT_EQ(rows[11].date, " 3/MAR/2001");
    EXPECT_EQ(rows[11].score, 11);
    EXPECT_TRUE(drawn("P2 Just Entered"));
}

TEST_F(HallTest, ASecondPlayerIsComparedWithTheUpdatedTable)
{
    writeTable(descending);
    players[1].score = 25; // enters; 20 becomes the twelfth score
    players[2].score = 15; // above the old twelfth, not above the new one
    enterHallOfFame();
    // P1's 25 lands between J (30) and K (20), and L (10) drops out. P2's 15 would have beaten L
    // but does not beat K.
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J",
                                                 "P1", "K"}));
}

// Another game in the folder, as it would see the lock: a lock of its own
// open folder, not waited for.
bool folderLockFree(const std::string &folder)
{
    int handle = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) return false;
    // flock belongs to the open file, not to the process, so this second handle conflicts with a
    // lock held elsewhere in the same test. LOCK_NB makes it fail at once instead of waiting.
    bool free = flock(handle, LOCK_EX | LOCK_NB) == 0;
    // Closing also gives back the lock just taken, so the probe does not hold up the code under
    // test.
    close(handle);
    return free;
}

// While an entrant is announced another game in the same folder may enter
// its own players: the folder is not locked through the delays, and the
// table is read again before it is replaced, so no entry of either game
// is lost.
TEST_F(HallTest, AnotherGameEntersWhileOurEntrantsAreAnnouncedAndKeepsItsPlace)
{
    writeTable(descending);
    players[1].score = 105;
    players[2].score = 95;
    std::vector<bool> freeAtDelays;
    bool otherGameEntered = false;
    // Plays the other game from inside our delays: it notes at every delay whether the folder is
    // free, and replaces the table once, at the first.
    headlessOnDelay = [&](unsigned) {
        freeAtDelays.push_back(folderLockFree(dataDirectory));
        if (!otherGameEntered) {
            otherGameEntered = true;
            writeTable({120, 115, 110, 100, 90, 80, 70, 60, 50, 40, 30, 20});
        }
    };
    enterHallOfFame();
    ASSERT_FALSE(freeAtDelays.empty());
    for (size_t i = 0; i < freeAtDelays.size(); ++i)
        EXPECT_TRUE(freeAtDelays[i]) << "the folder was locked at delay " << i;
    std::vector<int> scores;
    for (const Row &r : table())
        scores.push_back(r.score);
    // The other game's twelve scores plus our 105 and 95 make fourteen, so its lowest two, 30 and
    // 20, fall out.
    EXPECT_EQ(scores, (std::vector<int>{120, 115, 110, 105, 100, 95, 90, 80, 70, 60, 50, 40}));
    EXPECT_EQ(names()[1], "B"); // the other game's 115
}

// A score that had a place when it was announced but lost it to another
// game's entries meanwhile does not push them out.
TEST_F(HallTest, AScoreOvertakenWhileAnnouncedDoesNotEnter)
{
    writeTable(descending);
    players[1].score = 15;
    // 15 beats the 10 read at first, but the table put in place during the delay ends in 18.
    headlessOnDelay = [&](unsigned) {
        writeTable({120, 110, 100, 90, 80, 70, 60, 50, 40, 30, 20, 18});
    };
    enterHallOfFame();
    EXPECT_EQ(table().back().score, 18);
    for (const Row &r : table())
        EXPECT_NE(r.name, "P1");
}

TEST_F(HallTest, ComputerOpponentsAndHintUsersNeverEnter)
{
    writeTable(descending);
    // Three players move the game to HALL3.SCR, the file compared below.
    gameState.playerCount = 3;
    writeTable(descending, "HALL3.SCR");
    const std::string before = fileText("HALL3.SCR");
    // 900, 800 and 700 would all lead the table, so only the names and the used hint can keep them
    // out.
    players[1].name = "COMPUTER 1";
    players[1].score = 900;
    players[2].score = 800;
    players[2].hintUsed = true;
    players[3].name = "COMP";
    players[3].score = 700;
    enterHallOfFame();
    // The file's bytes stay the same and no tone sounds, so nobody was entered or announced.
    EXPECT_EQ(fileText("HALL3.SCR"), before);
    EXPECT_TRUE(headlessTones().empty());
}

TEST_F(HallTest, TheRewrittenFileHasThirtySixCrLfLinesAlsoFromAShortFile)
{
    writeTable({50, 40}); // six lines only: the rest reads as empty entries
    players[1].name = "ABCDEFGHIJ";
    players[1].score = 45;
    players[2].score = -3; // not above an empty entry's 0
    enterHallOfFame();
    std::string text = fileText();
    std::string expected = "A\r\n 1/JAN/2000\r\n50\r\nABCDEFGHIJ\r\n 3/MAR/2001\r\n45\r\n"
                           "B\r\n 1/JAN/2000\r\n40\r\n";
    // Entries 4 to 12 are written as a blank name, a blank date and 0, which brings the file to 12
    // * 3 = 36 lines.
    for (int i = 4; i <= 12; i++)
        expected += "\r\n\r\n0\r\n";
    EXPECT_EQ(text, expected);
}

TEST_F(HallTest, ALineFeedTypedInANameDoesNotSplitItsLineInTheFile)
{
    writeTable(descending);
    players[1].name = "AB\nCD"; // Ctrl+Enter at the player entry
    players[1].score = 500;
    enterHallOfFame();
    std::string text = fileText();
    // rfind with position 0 matches only at the start of the file. The line feed in the name has
    // become a blank.
    EXPECT_EQ(text.rfind("AB CD\r\n 3/MAR/2001\r\n500\r\nA\r\n", 0), 0u) << text;
    // The first line feed in the file is the second half of a CR LF pair, so none stands alone
    // before it.
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);
    // The table still reads back: the next player enters without a failure.
    players[1].name = "P1";
    players[1].score = 400;
    enterHallOfFame();
    EXPECT_EQ(names()[1], "P1");
}

TEST_F(HallTest, ANonDecimalScoreStopsTheProgram)
{
    // The third line, where the score belongs, is no number. EXPECT_EXIT runs the call in a child
    // process, so the test itself lives on after the program ends.
    std::ofstream(dataDirectory + "HALL2.SCR", std::ios::binary) << "A\r\nDATE\r\nlots\r\n";
    EXPECT_EXIT(enterHallOfFame(), ::testing::ExitedWithCode(106), "HALL2.SCR");
}

TEST_F(HallTest, AMissingFileStopsTheProgramAtItsFirstRead)
{
    // The scratch folder is still empty here, and the message must name the file that could not be
    // read.
    EXPECT_EXIT(enterHallOfFame(), ::testing::ExitedWithCode(104), "HALL2.SCR");
}

TEST_F(HallTest, TableIsShownOverTheBoardAndPutBack)
{
    setColourRoles();
    setUpScreen();
    gameState.currentPlayer = 1;
    writeTable({1234, 37, -5, -30000});
    PutPixel(100, 200, 7);
    type("xT");
    keys.push_back(0);
    keys.push_back('F'); // an extended key whose scan code is F: swallowed
    type("f");
    showHallOfFame();
    EXPECT_TRUE(keys.empty());
    std::vector<HeadlessText> rows;
    for (const HeadlessText &t : headlessTexts())
        if ((t.x == 40 || t.x == 188) && t.y >= 121 && t.y <= 297) rows.push_back(t);
    ASSERT_EQ(rows.size(), 24u);
    EXPECT_EQ(rows[0].text, " 1. A         ");
    EXPECT_EQ(rows[0].y, 121);
    EXPECT_EQ(rows[1].text, " 1/JAN/2000 1234");
    EXPECT_EQ(rows[3].text, " 1/JAN/2000 0037");
    EXPECT_EQ(rows[5].text, " 1/JAN/2000 -005");
    EXPECT_EQ(rows[7].text, " 1/JAN/2000 -30000");
    // The longest score still ends inside the box's inner frame.
    SetTextStyle(2, 0, 6);
    EXPECT_LT(rows[7].x + TextWidth(rows[7].text), 360 - 3);
    EXPECT_EQ(rows[22].text, "12.           ");
    EXPECT_EQ(rows[22].y, 297);
    EXPECT_EQ(rows[23].text, " 0000");
    EXPECT_TRUE(drawn("(2-Players Games)"));
    EXPECT_EQ(GetPixel(100, 200), 7);
    EXPECT_TRUE(buttons[1].active);
    EXPECT_FALSE(buttons[2].active);
}

} // namespace
