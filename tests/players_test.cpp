// SPDX-License-Identifier: GPL-3.0-or-later
// Player entry and the line editor.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "base/settings.h"
#include "frontend/players.h"
#include "game/state.h"
#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "tests/support/machine.h"

namespace
{

constexpr char enter = 13;
constexpr char backspace = 8;

class PlayersTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        startKeyboardMachine();
        soundOn = true;
        for (int n = 1; n <= 4; n++)
            players[n].name = "OLD";
    }
    void TearDown() override { headlessOnRead = nullptr; }

    void type(const std::string &codes) { typeKeys(codes); }

    std::deque<uint8_t> &keys = fedKeys;
};

TEST_F(PlayersTest, FewerThanTwoNamesAreRefused)
{
    const struct {
        std::string keys;
        int count;
    } cases[] = {{{enter}, 0}, {std::string("ANN") + enter + enter, 1}};
    for (const auto &c : cases) {
        headlessTexts().clear();
        headlessTones().clear();
        type(c.keys);
        EXPECT_FALSE(enterPlayers());
        EXPECT_EQ(gameState.playerCount, c.count);
        EXPECT_TRUE(drawn(" At Least 2 Players Are Required ..."));
        EXPECT_EQ(headlessTones().size(), 15u); // the error buzz
        EXPECT_TRUE(keys.empty());
        // Names of an earlier game do not survive.
        EXPECT_EQ(players[4].name, "");
    }
}

TEST_F(PlayersTest, FourNamesEndTheScreenWithoutAFifth)
{
    type(std::string("ann") + enter + "Bob" + enter + "  carl  " + enter + "DORA" + enter + "x");
    EXPECT_TRUE(enterPlayers());
    EXPECT_EQ(gameState.playerCount, 4);
    EXPECT_EQ(players[1].name, "ANN");
    EXPECT_EQ(players[2].name, "BOB");
    EXPECT_EQ(players[3].name, "CARL");
    EXPECT_EQ(players[4].name, "DORA");
    EXPECT_FALSE(gameState.computerSolo);
    EXPECT_EQ(keys.size(), 1u);
    EXPECT_FALSE(drawn(" At Least 2 Players Are Required ..."));
}

TEST_F(PlayersTest, TenCharactersEndAFieldWithoutEnter)
{
    type(std::string("ABCDEFGHIJ") + "KL" + enter + enter);
    EXPECT_TRUE(enterPlayers());
    EXPECT_EQ(players[1].name, "ABCDEFGHIJ");
    EXPECT_EQ(players[2].name, "KL");
    EXPECT_EQ(gameState.playerCount, 2);
}

// A name ended by its tenth letter, then Enter as a hand types it: that
// Enter is the name's own, and only the first key after the name is taken
// so.
TEST_F(PlayersTest, AnEnterRightAfterAFullNameIsThatNamesEnter)
{
    const struct {
        std::string keys;
        bool accepted;
        int count;
        std::string second;
    } cases[] = {
        {std::string("ABCDEFGHIJ") + enter + "BOB" + enter + enter, true, 2, "BOB"},
        {std::string("ABCDEFGHIJ") + enter + "KLMNOPQRST" + enter + enter, true, 2, "KLMNOPQRST"},
        // A second Enter is an empty name, which ends the list.
        {std::string("ABCDEFGHIJ") + enter + enter, false, 1, ""},
        // A letter first: a later Enter ends that name as always.
        {std::string("ABCDEFGHIJ") + "B" + enter + enter, true, 2, "B"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        type(c.keys);
        EXPECT_EQ(enterPlayers(), c.accepted);
        EXPECT_EQ(gameState.playerCount, c.count);
        EXPECT_EQ(players[1].name, "ABCDEFGHIJ");
        EXPECT_EQ(players[2].name, c.second);
        EXPECT_TRUE(keys.empty());
    }
}

TEST_F(PlayersTest, BlanksOnlyCountAsAPlayerWithAnEmptyName)
{
    type(std::string("   ") + enter + "BOB" + enter + enter);
    EXPECT_TRUE(enterPlayers());
    EXPECT_EQ(gameState.playerCount, 2);
    EXPECT_EQ(players[1].name, "");
    EXPECT_EQ(players[2].name, "BOB");
}

TEST_F(PlayersTest, ComputerOpponentsByName)
{
    // Two blanks and COMPUTER fill the ten characters: no Enter is needed.
    // The Enter after a full name is that name's; the next one ends the list.
    type(std::string("comp 1") + enter + "  COMPUTER" + enter + enter);
    EXPECT_TRUE(enterPlayers());
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(players[1].name, "COMP 1");
    EXPECT_EQ(players[2].name, "COMPUTER");
    EXPECT_TRUE(drawn("COMP 1"));
    EXPECT_TRUE(gameState.computerSolo);

    type(std::string("comp 1") + enter + "ANN" + enter + "COMP 2" + enter + enter);
    EXPECT_TRUE(enterPlayers());
    EXPECT_FALSE(gameState.computerSolo);
}

TEST_F(PlayersTest, BackspaceRemovesTheLastCharacterAndMovesTheCursorBack)
{
    type(std::string{backspace} + "ABC" + backspace + enter);
    EXPECT_EQ(editLine(320, 146, 1, 14, 10, "ALL"), "AB");
    // Cursor cells: 0 (twice: the backspace in an empty field changes nothing),
    // 1, 2, 3, then back to 2 after the backspace.
    std::vector<int> cursor;
    std::vector<int> blanked;
    for (const HeadlessText &t : headlessTexts()) {
        if (t.text == "_") cursor.push_back((t.x - 324) / 12);
        if (t.text == " ") blanked.push_back((t.x - 324) / 12);
    }
    EXPECT_EQ(cursor, (std::vector<int>{0, 0, 1, 2, 3, 2}));
    EXPECT_EQ(blanked, (std::vector<int>{3}));
    EXPECT_EQ(headlessTexts().back().text, "AB");
    EXPECT_EQ(headlessTexts().back().y, 149);
}

// The field as it stands while the editor waits for the key after these.
std::vector<uint8_t> fieldAfter(const std::string &typed)
{
    resetMachine();
    InitGraph(KORVELIN_SOURCE_DIR "/data/");
    SetTextStyle(2, 0, 7);
    std::vector<uint8_t> field;
    std::string keys = typed;
    headlessOnRead = [&](ReadKind kind) {
        if (kind != ReadKind::keyboard || !input.keys.empty()) return;
        if (keys.empty()) {
            for (int y = 145; y <= 176; y++)
                for (int x = 320; x <= 455; x++)
                    field.push_back(static_cast<uint8_t>(GetPixel(x, y)));
            keys = std::string(1, enter);
        }
        headlessPushKey(static_cast<uint8_t>(keys[0]));
        keys.erase(0, 1);
    };
    editLine(320, 146, 1, 14, 10, "ALL");
    headlessOnRead = nullptr;
    return field;
}

TEST_F(PlayersTest, BackspaceBlanksAllOfTheLetterItTakes)
{
    std::vector<uint8_t> three = fieldAfter("MMM");
    std::string taken = "MMMMMM" + std::string(3, backspace);
    EXPECT_EQ(fieldAfter(taken), three);
    EXPECT_EQ(fieldAfter("WWW" + std::string(1, backspace)), fieldAfter("WW"));
}

TEST_F(PlayersTest, ExtendedKeysEscapeAndTabAreCharactersOfTheName)
{
    type(std::string("\0H", 2) + "\x1b\t" + enter);
    EXPECT_EQ(editLine(320, 146, 1, 14, 10, "ALL"), std::string("\0H\x1b\t", 4));
}

TEST_F(PlayersTest, ARefusedKeyBeepsAndAZeroLengthFieldReadsNothing)
{
    type(std::string("1a2") + enter);
    EXPECT_EQ(editLine(320, 146, 1, 14, 5, "0123456789"), "12");
    ASSERT_EQ(headlessTones().size(), 1u);
    EXPECT_EQ(headlessTones()[0].hz, 60);
    EXPECT_EQ(headlessTones()[0].ms, 250u);

    type("X");
    EXPECT_EQ(editLine(320, 146, 1, 14, 0, "ALL"), "");
    EXPECT_EQ(keys.size(), 1u);
}

TEST_F(PlayersTest, FieldIsTwelvePixelsACharacter)
{
    drawField(100, 50, 1, 14, "ABC");
    EXPECT_EQ(GetPixel(100, 49), 1);
    EXPECT_EQ(GetPixel(136, 80), 1);
    EXPECT_EQ(GetPixel(137, 80), 0);
    EXPECT_EQ(GetPixel(100, 81), 0);
    EXPECT_EQ(GetColor(), 14);
    EXPECT_EQ(headlessTexts().back().y, 53);
}

} // namespace
