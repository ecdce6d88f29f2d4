// SPDX-License-Identifier: GPL-3.0-or-later
// A new game: the board's layout of square kinds, the centre tiles, the
// bag filled and drawn from, returned tiles, and the racks dealt and
// refilled.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "game/newgame.h"
#include "game/random.h"
#include "game/state.h"
#include "platform/headless/headless.h"
#include "screen/buttons.h"
#include "screen/deal.h"
#include "tests/support/machine.h"

namespace
{

// Runs the board, bag and rack code on the headless machine and checks the shared gameState,
// players and tileBag it leaves behind. SetUp ends with resetGame, so a test starts with two
// players, player 1 current and 106 tiles in slots 1 to 106. A drawn tile stays in its slot as the
// mark -(value + 10) and tilesInBag is counted separately, so the tests compare the two. Rack
// slots run from 1 to 7, with -1 for an empty one. Clicks are counted from the tones the headless
// machine records.
class NewGame : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        resetMachine();
        setUpScreen();
        // A fixed seed gives the same draws on each run, so a failure can be repeated.
        seedRandom(12345);
        gameState.playerCount = 2;
        gameState.currentPlayer = 1;
        resetGame();
    }
    int takenSlots()
    {
        // A taken 0 is stored as -10 and a taken 90 as -100, so -10 is the highest mark and even
        // the largest still fits an int8_t. The range leaves out slot 0 and ends one past slot
        // 106.
        return int(std::count_if(tileBag + 1, tileBag + 107, [](int8_t v) { return v <= -10; }));
    }
    int clicks()
    {
        const auto &tones = headlessTones();
        return int(std::count_if(tones.begin(), tones.end(),
                                 [](const HeadlessTone &t) { return t.hz == 2000; }));
    }
    void leaveInBag(int tiles)
    {
        // This expects a full bag: run on a slot already marked, the formula would give the tile
        // back, as -(-17 + 10) is 7. The count below has to be set by hand to agree with the
        // marks.
        for (int slot = tiles + 1; slot <= 106; slot++)
            tileBag[slot] = int8_t(-(tileBag[slot] + 10));
        gameState.tilesInBag = uint8_t(tiles);
    }
};

TEST_F(NewGame, TheLayoutHasItsKindsCountsAndHalfTurnSymmetry)
{
    layOutBoard();
    std::map<int, int> counts;
    for (int row = 1; row <= 14; row++) {
        for (int column = 1; column <= 14; column++) {
            counts[cellOf(column, row).kind]++;
            // A half turn takes (7, 4) to (8, 11), since column and row each become 15 minus
            // themselves.
            EXPECT_EQ(cellOf(column, row).kind, cellOf(15 - column, 15 - row).kind)
                << column << ", " << row;
        }
    }
    // The kinds account for the whole board: 136 plain, 4 x 8 operators, 16 doubles and 12 triples
    // make 196, which is 14 x 14.
    EXPECT_EQ(counts[Plain], 136);
    for (int kind : {Add, Subtract, Multiply, Divide})
        EXPECT_EQ(counts[kind], 8) << kind;
    EXPECT_EQ(counts[Double], 16);
    EXPECT_EQ(counts[Triple], 12);

    struct Square {
        int column, row;
        uint8_t kind;
    };
    // Counts and symmetry would still hold if two kinds changed places throughout, so single
    // squares pin down where each kind lies.
    for (Square s :
         {Square{7, 4, Add}, Square{8, 4, Multiply}, Square{7, 5, Multiply}, Square{8, 5, Add},
          Square{1, 1, Triple}, Square{7, 1, Triple}, Square{2, 2, Double}, Square{5, 2, Divide},
          Square{6, 3, Subtract}, Square{3, 6, Subtract}, Square{4, 7, Multiply}, Square{5, 7, Add},
          Square{1, 8, Triple}, Square{14, 14, Triple}, Square{13, 13, Double}}) {
        EXPECT_EQ(cellOf(s.column, s.row).kind, s.kind) << s.column << ", " << s.row;
    }
}

TEST_F(NewGame, AFreshBoardHoldsOnlyTheCentreTiles)
{
    cellOf(3, 3).value = 9; // left over from an earlier game
    // An end choice from an earlier game must not survive either, or the new game would begin with
    // it set.
    gameState.endChoice = samePlayers;
    layOutBoard();
    EXPECT_EQ(gameState.endChoice, playOn);
    int tiles = 0;
    // Zero is a real tile value, so an empty square has to hold a negative one and the test is >=
    // 0.
    for (int row = 1; row <= 14; row++)
        for (int column = 1; column <= 14; column++)
            tiles += cellOf(column, row).value >= 0;
    // With four tiles in all and the four centre values checked below, the old 9 at (3, 3) must be
    // gone.
    EXPECT_EQ(tiles, 4);
    EXPECT_EQ(cellOf(7, 7).value, 1);
    EXPECT_EQ(cellOf(8, 7).value, 2);
    EXPECT_EQ(cellOf(7, 8).value, 3);
    EXPECT_EQ(cellOf(8, 8).value, 4);
    for (int column : {7, 8})
        for (int row : {7, 8})
            EXPECT_EQ(cellOf(column, row).kind, Plain);
}

TEST_F(NewGame, TheBagIsFilledInIncreasingOrder)
{
    struct SlotValue {
        int slot, value;
    };
    // The slots sit at the edges of the runs. Value 0 has slot 1, and a value v from 1 to 10 has
    // slots 7v - 5 to 7v + 1, so 2 has 9 to 15 and 10 has 65 to 71. Single tiles follow from slot
    // 72.
    for (SlotValue s : {SlotValue{1, 0},
                        {2, 1},
                        {8, 1},
                        {9, 2},
                        {15, 2},
                        {65, 10},
                        {71, 10},
                        {72, 11},
                        {82, 21},
                        {83, 24},
                        {84, 25},
                        {105, 81},
                        {106, 90}}) {
        EXPECT_EQ(tileBag[s.slot], s.value) << "slot " << s.slot;
    }
    EXPECT_TRUE(std::is_sorted(tileBag + 1, tileBag + 107));
    std::map<int, int> perValue;
    for (int slot = 1; slot <= 106; slot++)
        perValue[tileBag[slot]]++;
    // Values 0 to 10 use 71 slots and are 11 of the 46 values; the other 35 values share 35 slots,
    // so each occurs once.
    EXPECT_EQ(perValue.size(), 46u);
    for (int v = 1; v <= 10; v++)
        EXPECT_EQ(perValue[v], 7) << v;
    EXPECT_EQ(perValue[0], 1);
    EXPECT_EQ(perValue[90], 1);
    EXPECT_EQ(gameState.tilesInBag, 106);
}

TEST_F(NewGame, ResetClearsAllFourPlayers)
{
    // Players 3 and 4 are spoiled too, although the game has two, because the reset must not
    // depend on playerCount.
    for (int p = 1; p <= 4; p++) {
        players[p].score = 77;
        players[p].hintUsed = true;
        players[p].rack[4] = 5;
        players[p].name = "KEPT";
    }
    gameState.placedThisTurn = 3;
    gameState.roundCount = 2;
    gameState.moveValid = true;
    resetGame();
    for (int p = 1; p <= 4; p++) {
        EXPECT_EQ(players[p].score, 0);
        EXPECT_FALSE(players[p].hintUsed);
        for (int slot = 1; slot <= 7; slot++)
            EXPECT_EQ(players[p].rack[slot], -1);
        // Names outlive a reset, unlike the score, hint and rack.
        EXPECT_EQ(players[p].name, "KEPT");
    }
    EXPECT_EQ(gameState.placedThisTurn, 0);
    EXPECT_EQ(gameState.roundCount, 0);
    EXPECT_FALSE(gameState.moveValid);
}

TEST_F(NewGame, ADrawnTileLeavesItsTakenMark)
{
    int8_t before[107];
    std::copy(tileBag, tileBag + 107, before);
    int8_t v = drawTile();
    ASSERT_GE(v, 0);
    EXPECT_EQ(gameState.tilesInBag, 105);
    int changed = 0;
    for (int slot = 1; slot <= 106; slot++) {
        if (tileBag[slot] == before[slot]) continue;
        changed++;
        EXPECT_EQ(before[slot], v);
        // A drawn 7 turns its slot into -17. The added 10 gives the value 0 a mark of its own,
        // which a plain minus sign could not.
        EXPECT_EQ(tileBag[slot], -(v + 10));
    }
    EXPECT_EQ(changed, 1);
}

TEST_F(NewGame, TheWholeBagDrawnLeavesOnlyMarks)
{
    std::map<int, int> drawn;
    for (int i = 0; i < 106; i++)
        drawn[drawTile()]++;
    EXPECT_EQ(gameState.tilesInBag, 0);
    EXPECT_EQ(takenSlots(), 106);
    // The answer -1 means an empty bag, so its absence shows that all 106 draws gave a tile.
    EXPECT_EQ(drawn.count(-1), 0u);
    EXPECT_EQ(drawn[7], 7);
    headlessTexts().clear();
    EXPECT_EQ(drawTile(), -1);
    EXPECT_EQ(gameState.tilesInBag, 0);
    EXPECT_TRUE(headlessTexts().empty()) << "an empty bag shows nothing";
}

TEST_F(NewGame, AReturnedTileGoesIntoTheLowestSlotOfItsValue)
{
    // the 7s are in slots 44..50
    tileBag[46] = -17;
    // Slots are marked by hand and out of order, and 103 below matches the three marks.
    tileBag[44] = -17;
    tileBag[1] = -10;
    gameState.tilesInBag = 103;
    EXPECT_EQ(returnTileToBag(7), 44);
    EXPECT_EQ(returnTileToBag(7), 46);
    EXPECT_EQ(returnTileToBag(0), 1);
    EXPECT_EQ(tileBag[1], 0);
    EXPECT_EQ(tileBag[44], 7);
    EXPECT_EQ(tileBag[46], 7);
    EXPECT_EQ(gameState.tilesInBag, 106);
    // Slots start at 1, so 0 can mean that no slot was found; the count then stays as it was.
    EXPECT_EQ(returnTileToBag(7), 0) << "no taken 7 is left";
    EXPECT_EQ(gameState.tilesInBag, 106);
}

TEST_F(NewGame, ADealToTwoPlayersFillsBothRacks)
{
    layOutBoard();
    dealRacks();
    // Two racks of seven leave 106 - 14 = 92 tiles.
    EXPECT_EQ(gameState.tilesInBag, 92);
    EXPECT_EQ(takenSlots(), 14);
    // Dealing moves the turn: SetUp made player 1 current, and player 2 is current afterwards.
    EXPECT_EQ(gameState.currentPlayer, 2);
    for (int p = 1; p <= 2; p++)
        for (int slot = 1; slot <= 7; slot++)
            EXPECT_GE(players[p].rack[slot], 0);
    for (int slot = 1; slot <= 7; slot++)
        EXPECT_EQ(players[3].rack[slot], -1);
    EXPECT_EQ(clicks(), 14);
}

TEST_F(NewGame, ARefillStopsWhenTheBagRunsOutButClicksForEverySlot)
{
    leaveInBag(3); // slots 1..3 hold 0, 1, 1
    Player &player = players[1];
    player.rack[1] = 40;
    player.rack[4] = 50;
    for (int slot : {2, 3, 5, 6, 7})
        player.rack[slot] = -1;
    refillRack();
    // Three tiles go to the first three empty slots, but which lands where depends on the draw, so
    // they are sorted before comparing.
    std::vector<int> drawn = {player.rack[2], player.rack[3], player.rack[5]};
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(player.rack[1], 40);
    EXPECT_EQ(player.rack[4], 50);
    EXPECT_EQ(player.rack[6], -1);
    EXPECT_EQ(player.rack[7], -1);
    EXPECT_EQ(gameState.tilesInBag, 0);
    EXPECT_EQ(clicks(), 5);
}

TEST_F(NewGame, ARefillFillsOnlyTheEmptySlots)
{
    // The values 61 to 67 all differ, so a tile moved to another slot would be noticed.
    for (int slot = 1; slot <= 7; slot++)
        players[1].rack[slot] = int8_t(60 + slot);
    players[1].rack[2] = -1;
    players[1].rack[6] = -1;
    refillRack();
    for (int slot = 1; slot <= 7; slot++) {
        if (slot == 2 || slot == 6) {
            EXPECT_GE(players[1].rack[slot], 0);
            EXPECT_LE(players[1].rack[slot], 90);
        } else {
            EXPECT_EQ(players[1].rack[slot], 60 + slot);
        }
    }
    EXPECT_EQ(gameState.tilesInBag, 104);
    EXPECT_EQ(clicks(), 2);
}

} // namespace
