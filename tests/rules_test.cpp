// SPDX-License-Identifier: GPL-3.0-or-later
// The placement rule and its score as functions of the state alone, a
// table of placements with their scores and validity, the seventh
// placement's bonus and the count of empty rack slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/rules.h"
#include "game/state.h"
#include "platform/headless/headless.h"
#include "tests/support/machine.h"
#include "turns/bonus.h"

namespace
{

// A tile already lying on the board, with its column and row counted from 1.
struct Tile {
    int column, row, value;
};

// One square to try: its kind, the value laid on it, the tiles around it and what should come out.
// Score and validity are separate because a score of 0 can be valid: laying 0 beside 6 and 6 fits
// their difference.
struct PlacementCase {
    const char *name;
    uint8_t kind;
    int column, row, value;
    std::vector<Tile> around;
    int16_t score;
    bool valid;
};

// An empty board of plain squares; index 0 of both axes is cleared too,
// because some cases put tiles there to catch a look past the edge.
void clearBoard()
{
    for (auto &column : board) {
        for (auto &cell : column) {
            // An empty square is -1 and not 0, because 0 is a tile that can be played.
            cell.value = -1;
            cell.kind = Plain;
        }
    }
}

// Only the target gets the kind; the other squares stay plain. The board is cleared first, so no
// tile of an earlier case can complete a line. A case may also put a tile on the target itself, as
// Occupied does.
void place(const PlacementCase &c)
{
    clearBoard();
    cellOf(c.column, c.row).kind = c.kind;
    for (const Tile &t : c.around)
        cellOf(t.column, t.row).value = int8_t(t.value);
}

class Placement : public ::testing::TestWithParam<PlacementCase>
{
  protected:
    void SetUp() override { resetMachine(); }
};

// A line is the two squares next to the target in one direction, and both must hold tiles. It
// therefore fits to the right only up to column 12 and to the left only from column 3, and
// likewise for rows; the cases stand on both sides of these borders.
TEST_P(Placement, ScoresAndValidity)
{
    const PlacementCase &c = GetParam();
    place(c);
    // Starts from the opposite of the expected answer, so the test passes only if placementScore
    // sets the flag itself, for a refused move as well as for a valid one.
    gameState.moveValid = !c.valid;
    // The value is paid once for each line that fits, times the factor of the square.
    // DoubleTwoProducts lays 12 beside 3 and 4 and above 6 and 2: two lines on a double square, 12
    // x 2 x 2 = 48. In LineCountedOnce, 2 and 2 give 4 both as sum and as product, yet the line
    // pays only once.
    EXPECT_EQ(placementScore(c.column, c.row, c.value), c.score);
    // A square marked with an operation takes that one only: 9 - 4 = 5 is refused on Add, and 9 /
    // 2 on Divide because it leaves a remainder. The order of the two tiles does not matter, so 2
    // and 8 divide as 8 and 2 do.
    EXPECT_EQ(gameState.moveValid, c.valid);
}

// The target is (7, 7) unless a case says otherwise; right is (8, 7) then
// (9, 7), left (6, 7) then (5, 7), up (7, 6) then (7, 5), down (7, 8) then (7, 9).
const PlacementCase placementCases[] = {
    // the worked examples
    {"PlainSum", Plain, 7, 7, 7, {{8, 7, 3}, {9, 7, 4}}, 7, true},
    {"DoubleTwoProducts", Double, 7, 7, 12, {{6, 7, 3}, {5, 7, 4}, {7, 8, 6}, {7, 9, 2}}, 48, true},
    {"TripleOneOfTwo", Triple, 7, 7, 8, {{7, 6, 2}, {7, 5, 4}, {8, 7, 5}, {9, 7, 5}}, 24, true},
    {"AddRefusesDifference", Add, 7, 7, 5, {{7, 6, 9}, {7, 5, 4}}, 0, false},
    {"DivideQuotient", Divide, 7, 7, 3, {{8, 7, 2}, {9, 7, 6}}, 3, true},
    {"LineCountedOnce", Plain, 7, 7, 4, {{7, 8, 2}, {7, 9, 2}}, 4, true},
    {"IncompleteLine", Plain, 7, 7, 5, {{6, 7, 5}}, 0, false},
    {"Occupied", Triple, 7, 7, 9, {{7, 7, 1}, {8, 7, 4}, {9, 7, 5}}, 0, false},
    // a lone near tile equal to the value is no line
    {"FarEmptyNearEqual", Plain, 7, 7, 6, {{8, 7, 6}, {7, 9, 6}}, 0, false},
    // tiles beyond far and on the diagonals play no part
    {"BeyondFarIgnored", Plain, 7, 7, 5, {{8, 7, 2}, {10, 7, 3}, {8, 8, 2}, {9, 9, 3}}, 0, false},
    {"ZeroByDifference", Plain, 7, 7, 0, {{8, 7, 6}, {9, 7, 6}}, 0, true},
    {"DivideEightTwo", Divide, 7, 7, 4, {{8, 7, 8}, {9, 7, 2}}, 4, true},
    {"DivideTwoEight", Divide, 7, 7, 4, {{8, 7, 2}, {9, 7, 8}}, 4, true},
    {"DivideNineTwo", Divide, 7, 7, 4, {{8, 7, 9}, {9, 7, 2}}, 0, false},
    {"DivideNeverZeroTile", Divide, 7, 7, 0, {{8, 7, 0}, {9, 7, 5}}, 0, false},
    {"DivideNeverZeroNear", Divide, 7, 7, 0, {{8, 7, 5}, {9, 7, 0}}, 0, false},
    {"DivideZeroEqualTiles", Divide, 7, 7, 0, {{8, 7, 0}, {9, 7, 0}}, 0, false},
    // 0 x 4 = 0 fits a product on a plain square but 0 / 4 is no quotient
    {"PlainZeroProduct", Plain, 7, 7, 0, {{8, 7, 0}, {9, 7, 4}}, 0, true},
    {"PlainNoQuotientOfZero", Plain, 7, 7, 5, {{8, 7, 0}, {9, 7, 0}}, 0, false},
    {"SubtractNineSeven", Subtract, 7, 7, 2, {{8, 7, 9}, {9, 7, 7}}, 2, true},
    {"SubtractSevenNine", Subtract, 7, 7, 2, {{8, 7, 7}, {9, 7, 9}}, 2, true},
    {"SubtractRefusesSum", Subtract, 7, 7, 16, {{8, 7, 7}, {9, 7, 9}}, 0, false},
    {"MultiplyRefusesSum", Multiply, 7, 7, 6, {{8, 7, 3}, {9, 7, 3}}, 0, false},
    {"MultiplyProduct", Multiply, 7, 7, 9, {{8, 7, 3}, {9, 7, 3}}, 9, true},
    {"TripleFourLines",
     Triple,
     7,
     7,
     90,
     {{8, 7, 9}, {9, 7, 10}, {6, 7, 45}, {5, 7, 45}, {7, 6, 80}, {7, 5, 10}, {7, 8, 81}, {7, 9, 9}},
     1080,
     true},
    // the edges: lines that leave the board are never examined
    {"CornerRightAndDown", Plain, 1, 1, 7, {{2, 1, 3}, {3, 1, 4}, {1, 2, 5}, {1, 3, 2}}, 14, true},
    {"ColumnTwoNoLeft", Plain, 2, 5, 7, {{1, 5, 3}, {0, 5, 4}}, 0, false},
    {"RowTwoNoUp", Plain, 5, 2, 7, {{5, 1, 3}, {5, 0, 4}}, 0, false},
    {"ColumnThreeLeft", Plain, 3, 5, 7, {{2, 5, 3}, {1, 5, 4}}, 7, true},
    {"RowThreeUp", Plain, 5, 3, 7, {{5, 2, 3}, {5, 1, 4}}, 7, true},
    {"ColumnOneRightOnly", Plain, 1, 5, 7, {{2, 5, 3}, {3, 5, 4}}, 7, true},
    {"ColumnThirteenNoRight", Plain, 13, 5, 7, {{14, 5, 7}}, 0, false},
    {"ColumnTwelveRight", Plain, 12, 5, 7, {{13, 5, 3}, {14, 5, 4}}, 7, true},
    {"ColumnFourteenLeft", Double, 14, 5, 7, {{13, 5, 3}, {12, 5, 4}}, 14, true},
    {"RowThirteenNoDown", Plain, 5, 13, 7, {{5, 14, 7}}, 0, false},
    {"RowTwelveDown", Plain, 5, 12, 7, {{5, 13, 3}, {5, 14, 4}}, 7, true},
    {"RowFourteenUp", Triple, 5, 14, 7, {{5, 13, 3}, {5, 12, 4}}, 21, true},
    {"CornerFarEnd",
     Plain,
     14,
     14,
     1,
     {{13, 14, 3}, {12, 14, 4}, {14, 13, 3}, {14, 12, 2}},
     2,
     true},
};

// The name of a case becomes part of the test's name, so it has to be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Cases, Placement, ::testing::ValuesIn(placementCases),
                         [](const auto &test) { return std::string(test.param.name); });

TEST(PlacementScore, AnOffBoardSquareIsNoPlacement)
{
    clearBoard();
    // Set to true so that the first call has to clear it. Columns run from 1 to 14, which makes 0
    // and 15 the nearest ones outside.
    gameState.moveValid = true;
    EXPECT_EQ(placementScore(0, 5, 7), 0);
    EXPECT_FALSE(gameState.moveValid);
    EXPECT_EQ(placementScore(15, 5, 7), 0);
    EXPECT_FALSE(gameState.moveValid);
}

class Bonus : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        resetMachine();
        gameState.playerCount = 2;
        gameState.currentPlayer = 1;
        // A score other than 0 shows that the bonus is added to what the player has and does not
        // replace it.
        players[1].score = 100;
    }
    // Looks through the texts the headless platform has recorded. The whole text must match, not
    // just a part of it.
    bool textShown(const std::string &text)
    {
        const auto &texts = headlessTexts();
        return std::any_of(texts.begin(), texts.end(),
                           [&](const HeadlessText &t) { return t.text == text; });
    }
};

TEST_F(Bonus, NothingBeforeTheSeventhPlacement)
{
    // One short of the seven. The count must stay at 6, or the next placement could not complete
    // the bonus.
    gameState.placedThisTurn = 6;
    checkBonus();
    EXPECT_EQ(gameState.placedThisTurn, 6);
    EXPECT_EQ(players[1].score, 100);
    EXPECT_TRUE(headlessTones().empty());
}

TEST_F(Bonus, TheSeventhPlacementPaysFiftyAndStartsAfresh)
{
    for (bool computer : {true, false}) {
        SCOPED_TRACE(computer ? "computer" : "human");
        // Clears the texts and tones of the pass before, so that what is found below belongs to
        // this one. The score is set back too, since the first pass leaves it at 150.
        headlessReset();
        players[1].score = 100;
        gameState.computerTurn = computer;
        gameState.placedThisTurn = 7;
        checkBonus();
        EXPECT_EQ(players[1].score, 150);
        EXPECT_EQ(gameState.placedThisTurn, 0);
        EXPECT_TRUE(textShown(computer ? "I have just won" : "You have just won"));
        EXPECT_TRUE(textShown("a 50-points Bonus"));
        // the bonus is announced with six clicks
        EXPECT_GE(headlessTones().size(), 6u);
        // The first call set the count back to 0, so a second one right after it must pay nothing.
        checkBonus();
        EXPECT_EQ(players[1].score, 150) << "no second bonus without seven more";
    }
}

TEST(EmptySlots, CountsTheCurrentPlayersEmptySlots)
{
    gameState.playerCount = 2;
    gameState.currentPlayer = 2;
    for (int slot = 1; slot <= 7; slot++)
        players[2].rack[slot] = int8_t(slot);
    // The other player's rack is left quite empty, so counting the wrong one would give 7 where 0
    // is expected.
    for (int slot = 1; slot <= 7; slot++)
        players[1].rack[slot] = -1;
    EXPECT_EQ(emptySlotCount(), 0);
    players[2].rack[3] = -1;
    players[2].rack[7] = -1;
    players[2].rack[1] = 0; // the tile 0 is a tile
    // Slots 3 and 7 are empty and slot 1 holds a 0, so a count that took 0 for empty would give 3.
    EXPECT_EQ(emptySlotCount(), 2);
    for (int slot = 1; slot <= 7; slot++)
        players[2].rack[slot] = -1;
    EXPECT_EQ(emptySlotCount(), 7);
}

} // namespace
