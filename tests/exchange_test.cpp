// SPDX-License-Identifier: GPL-3.0-or-later
// The exchange of rack tiles with the bag and the new tile offered on an
// operator square, for a human and for a computer opponent.
#include "game/rules.h"
#include "screen/deal.h"
#include "tests/support/turns_fixture.h"
#include "turns/exchange.h"

namespace
{

// Player 1 starts with the values 1 to 7 in slots 1 to 7, so a rack value also names its slot.
// Clicks and keys are queued before exchangeTiles runs, and an empty steps afterwards shows that
// it used them all.
class Exchange : public TurnTest
{
  protected:
    void SetUp() override
    {
        TurnTest::SetUp();
        setRack(1, {1, 2, 3, 4, 5, 6, 7});
    }
    void clickSlot(int slot) { click(slotX(slot), slotY(slot)); }
    // tileBag counts from 1 and bagContents from 0, hence the k - 1. An entry holds its tile's
    // value v while the tile is in the bag and -(v + 10) while it is out, so a 7 reads 7 or -17.
    // The number of tiles present must also agree with gameState.tilesInBag.
    static bool bagConsistent()
    {
        for (int k = 1; k <= 106; ++k) {
            int8_t v = tileBag[k];
            if (v != bagContents[k - 1] && v != -(bagContents[k - 1] + 10)) return false;
        }
        return bagCount() == gameState.tilesInBag;
    }
};

TEST_F(Exchange, SomeTilesGoBackAndPassEndsIt)
{
    int inBag = gameState.tilesInBag;
    clickSlot(2);
    clickSlot(5);
    // A click on the emptied slot is ignored.
    clickSlot(5);
    key('p');
    exchangeTiles();
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(rackOf(1), (std::vector<int>{1, -1, 3, 4, -1, 6, 7}));
    // Three clicks on tiles were queued but two tiles go back, since the second click on slot 5
    // finds it empty.
    EXPECT_EQ(gameState.tilesInBag, inBag + 2);
    EXPECT_TRUE(bagConsistent());
    EXPECT_TRUE(gameState.turnActed);
    EXPECT_TRUE(drawn("- EXCHANGE TILES -"));
    // A click for each tile, one for the PASS button.
    EXPECT_EQ(clicksFrom(0), 3);
    // The count is the last text drawn, so it must show the bag after the final tile went back.
    EXPECT_EQ(headlessTexts().back().text, "Tiles Left: " + std::to_string(inBag + 2));
}

TEST_F(Exchange, TheSeventhTileEndsItWithoutPass)
{
    int inBag = gameState.tilesInBag;
    // No 'p' is queued, so exchangeTiles has to return by itself once the rack is empty. The mixed
    // order shows that the slots may be emptied in any sequence.
    for (int s : {7, 1, 3, 2, 6, 4, 5})
        clickSlot(s);
    exchangeTiles();
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(emptySlotCount(), 7);
    EXPECT_EQ(gameState.tilesInBag, inBag + 7);
    // The refill draws seven tiles again, which brings the bag back to its starting count.
    refillRack();
    EXPECT_EQ(emptySlotCount(), 0);
    EXPECT_EQ(gameState.tilesInBag, inBag);
    EXPECT_TRUE(bagConsistent());
}

TEST_F(Exchange, PassRightAwayGivesNothingBack)
{
    int inBag = gameState.tilesInBag;
    key('p');
    exchangeTiles();
    EXPECT_EQ(rackOf(1), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(gameState.tilesInBag, inBag);
    // Leaving without giving a tile back does not count as acting. The first test, where two tiles
    // went back, expects true.
    EXPECT_FALSE(gameState.turnActed);
}

TEST_F(Exchange, EqualTilesGoToTheLowestSlotsOfTheirValue)
{
    // Player 2 holds five 7s (bag slots 44..48), player 1 the other two
    // (49, 50).
    setRack(2, {7, 7, 7, 7, 7, -1, -1});
    setRack(1, {7, 1, 2, 3, 4, 5, 7});
    clickSlot(7);
    // This check runs between the two clicks. The first 7 has gone to bag slot 44, the lowest of
    // its value, although player 1 was dealt 49 and 50.
    then([] {
        EXPECT_EQ(tileBag[44], 7);
        EXPECT_EQ(tileBag[45], -17);
    });
    clickSlot(1);
    key('p');
    exchangeTiles();
    EXPECT_EQ(tileBag[44], 7);
    EXPECT_EQ(tileBag[45], 7);
    // Five 7s are still out, as many as player 2 holds. The bag records how many tiles of a value
    // are out, not whose they are.
    for (int k = 46; k <= 50; ++k)
        EXPECT_EQ(tileBag[k], -17) << k;
}

TEST_F(Exchange, MoreTilesMayGoBackThanTheBagHolds)
{
    leaveInBag({80, 81});
    for (int s = 1; s <= 5; ++s)
        clickSlot(s);
    key('p');
    exchangeTiles();
    // Two tiles in the bag and five given back make 7. The refill then takes five and leaves 2.
    EXPECT_EQ(gameState.tilesInBag, 7);
    refillRack();
    EXPECT_EQ(gameState.tilesInBag, 2);
    EXPECT_EQ(emptySlotCount(), 0);
    EXPECT_TRUE(bagConsistent());
}

TEST_F(Exchange, TheTilesLeftBoardReturnsToTheExchange)
{
    // The first 't' opens the board of tiles left and the second leaves it. The exchange screen is
    // then drawn anew, hence the two drawings expected below, and it still accepts a click.
    key('t');
    key('t');
    clickSlot(3);
    key('p');
    exchangeTiles();
    EXPECT_EQ(timesDrawn("- EXCHANGE TILES -"), 2);
    EXPECT_TRUE(drawn("** BOARD OF TILES LEFT **"));
    EXPECT_EQ(players[1].rack[3], -1);
}

class NewTile : public TurnTest
{
  protected:
    void SetUp() override
    {
        TurnTest::SetUp();
        // The tile of slot 3 has just been played on the Add square (7, 4).
        setRack(1, {1, 2, -1, 4, 5, 6, 7});
        // A count other than 0 lets the tests tell a reset, which follows a taken tile, from a
        // count left alone after a no.
        gameState.placedThisTurn = 3;
    }
};

TEST_F(NewTile, AYesTakesATileIntoTheEmptiedSlot)
{
    int inBag = gameState.tilesInBag;
    key('y');
    offerNewTile(3, 7, 4);
    EXPECT_TRUE(drawn("Want A New Tile ?"));
    EXPECT_GE(players[1].rack[3], 0);
    EXPECT_EQ(gameState.tilesInBag, inBag - 1);
    EXPECT_EQ(gameState.placedThisTurn, 0);
    EXPECT_TRUE(buttons[1].active);
    EXPECT_FALSE(buttons[3].active);
    EXPECT_TRUE(buttons[6].active);
    EXPECT_FALSE(buttons[7].active);
    EXPECT_TRUE(buttons[9].active);
    EXPECT_FALSE(buttons[10].active);
}

TEST_F(NewTile, ANoKeepsTheSlotEmptyAndTheCount)
{
    int inBag = gameState.tilesInBag;
    key('n');
    offerNewTile(3, 7, 4);
    EXPECT_EQ(players[1].rack[3], -1);
    EXPECT_EQ(gameState.tilesInBag, inBag);
    EXPECT_EQ(gameState.placedThisTurn, 3);
    EXPECT_FALSE(buttons[3].active);
    EXPECT_TRUE(buttons[5].active);
    EXPECT_TRUE(buttons[9].active);
}

TEST_F(NewTile, OnlyOperatorSquaresOffer)
{
    struct Case {
        int column, row;
        uint8_t kind;
    } cases[] = {
        {2, 1, Plain},    {2, 2, Double},   {1, 1, Triple}, {7, 4, Add},
        {6, 3, Subtract}, {8, 4, Multiply}, {5, 2, Divide},
    };
    for (const Case &c : cases) {
        // An ASSERT stops the test if the board's layout differs, because the key queued below
        // depends on the kind of square.
        ASSERT_EQ(cellOf(c.column, c.row).kind, c.kind);
        // Without this, the question drawn for an earlier square would still be found for a later
        // one.
        headlessTexts().clear();
        // The range check needs Subtract and Multiply to lie between Add and Divide in the
        // enumeration.
        bool operatorSquare = c.kind >= Add && c.kind <= Divide;
        // A key is queued just where a question is expected, so an empty steps shows that it was
        // asked and answered there.
        if (operatorSquare) key('n');
        offerNewTile(3, c.column, c.row);
        EXPECT_EQ(drawn("Want A New Tile ?"), operatorSquare) << int(c.kind);
        EXPECT_TRUE(steps.empty());
    }
    EXPECT_EQ(players[1].rack[3], -1);
}

TEST_F(NewTile, TheLastTileOfTheBagEndsTheOffers)
{
    leaveInBag({63});
    key('y');
    offerNewTile(3, 7, 4);
    EXPECT_EQ(players[1].rack[3], 63);
    EXPECT_EQ(gameState.tilesInBag, 0);
    players[1].rack[1] = -1;
    // With the first offer's texts cleared, an empty list proves that the second offer drew
    // nothing. No key is queued for it either.
    headlessTexts().clear();
    offerNewTile(1, 7, 5);
    EXPECT_TRUE(headlessTexts().empty());
    EXPECT_EQ(players[1].rack[1], -1);
}

TEST_F(NewTile, AComputerTakesItWithAnAnnouncement)
{
    // No key is queued, as the computer decides without being asked.
    gameState.computerTurn = true;
    int inBag = gameState.tilesInBag;
    offerNewTile(3, 7, 4);
    EXPECT_FALSE(drawn("Want A New Tile ?"));
    EXPECT_TRUE(drawn("I Want a New Tile !"));
    EXPECT_EQ(clicksFrom(timeOf("I Want a New Tile !")), 5);
    EXPECT_GE(players[1].rack[3], 0);
    EXPECT_EQ(gameState.tilesInBag, inBag - 1);
    EXPECT_EQ(gameState.placedThisTurn, 0);
}

TEST_F(NewTile, AComputerKeepsItsChanceOfTheBonus)
{
    // Six placed, one tile left: a new tile would cost the bonus.
    gameState.computerTurn = true;
    // The lone tile in slot 5 would be the seventh placed after the six already counted.
    setRack(1, {-1, -1, -1, -1, 5, -1, -1});
    gameState.placedThisTurn = 6;
    offerNewTile(3, 7, 4);
    EXPECT_FALSE(drawn("I Want a New Tile !"));
    EXPECT_EQ(players[1].rack[3], -1);
    EXPECT_EQ(gameState.placedThisTurn, 6);
    // With no tile left the bonus is out of reach: it takes the tile.
    players[1].rack[5] = -1;
    // The count is still 6 and only the rack has changed, so it is the missing last tile that
    // turns the decision.
    offerNewTile(3, 7, 4);
    EXPECT_TRUE(drawn("I Want a New Tile !"));
    EXPECT_GE(players[1].rack[3], 0);
}

} // namespace
