// SPDX-License-Identifier: GPL-3.0-or-later
// The computer opponent's search for its highest-scoring placement and its
// ties, what it does when nothing fits, the bonus of its seventh placement,
// the held button that ends a game of computers alone, and the hint.
#include <random>
#include <set>

#include "game/rules.h"
#include "platform/backend.h"
#include "platform/mouse.h"
#include "platform/system.h"
#include "tests/support/turns_fixture.h"
#include "turns/computer.h"

namespace
{

// Plays the computer's search, its whole turns and the hint on arranged boards, racks and bags.
// The search is compared with a plain trial of every slot on every square, and its ties and random
// draws are pinned by seeding. The turn tests set the position, call playComputerTurn once and
// then read the outcome from the text log, the clicks, the bag, the scores and the events told to
// the backend. Player 2 is the computer here, while the hint tests work on player 1's rack.
// Arrangements must follow SetUp, and tests that loop over cases renew the fixture themselves.
class Computer : public TurnTest
{
  protected:
    void SetUp() override
    {
        TurnTest::SetUp();
        gameState.currentPlayer = 2;
        gameState.computerTurn = true;
    }
    // Tile 5 fits only on the Add square (7, 4), by 2 + 3 to its right; the
    // 40 closes the line's other end.
    static void addLine()
    {
        putTile(8, 4, 2);
        putTile(9, 4, 3);
        putTile(10, 4, 40);
    }
};

// The 46 values a tile can have, in rising order. The search test draws rack tiles from the whole
// list and board tiles from the first 12, the values 0 to 11.
const int tileValues[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                          16, 17, 18, 19, 20, 21, 24, 25, 27, 28, 30, 32, 35, 36, 40, 42,
                          45, 48, 49, 50, 54, 56, 60, 63, 64, 70, 72, 80, 81, 90};

TEST_F(Computer, TheSearchFindsAHighestScoringPlacementOrNothing)
{
    // A fixed seed gives the same 300 positions on each run, so a trial number in a failure can be
    // found again. The plain remainder in pick gives the same numbers with any standard library,
    // which the library's distributions do not promise.
    std::mt19937 generator(7);
    auto pick = [&](int n) { return int(generator() % unsigned(n)); };
    int found = 0, none = 0;
    for (int trial = 0; trial < 300; ++trial) {
        for (int c = 1; c <= 14; ++c)
            for (int r = 1; r <= 14; ++r)
                cellOf(c, r).value = -1;
        int tiles = pick(60);
        // Two draws may hit the same square and the later one wins, so tiles is an upper limit on
        // what lies on the board.
        for (int i = 0; i < tiles; ++i)
            cellOf(pick(14) + 1, pick(14) + 1).value = int8_t(tileValues[pick(12)]);
        Player &player = currentPlayerRecord();
        for (int s = 1; s <= 7; ++s)
            player.rack[s] = pick(5) == 0 ? -1 : int8_t(tileValues[pick(46)]);

        // The reference answer: -1 stands for no valid placement. Slots are tried in rising order
        // and only a strictly higher score replaces the best, so lowestSlot is the first slot that
        // reaches it.
        int best = -1, lowestSlot = 0;
        for (int s = 1; s <= 7; ++s) {
            if (player.rack[s] < 0) continue;
            for (int c = 1; c <= 14; ++c) {
                for (int r = 1; r <= 14; ++r) {
                    int score = placementScore(c, r, player.rack[s]);
                    // placementScore sets moveValid as well as returning the score, so the flag
                    // has to be read after the call and before the next one.
                    if (gameState.moveValid && score > best) {
                        best = score;
                        lowestSlot = s;
                    }
                }
            }
        }
        // 99 is no slot, column or row, so it shows whether the search wrote to its results; when
        // nothing fits they must stay untouched.
        uint8_t slot = 99, column = 99, row = 99;
        int16_t score = findBestPlacement(slot, column, row);
        ASSERT_EQ(score, best) << "trial " << trial;
        if (best < 0) {
            ++none;
            EXPECT_EQ(slot, 99);
            EXPECT_EQ(column, 99);
            EXPECT_EQ(row, 99);
            continue;
        }
        ++found;
        EXPECT_EQ(slot, lowestSlot) << "trial " << trial;
        // Several squares may give the same best score, so the square is scored again rather than
        // compared with one found above. This call also sets the moveValid tested next.
        EXPECT_EQ(placementScore(column, row, player.rack[slot]), best) << "trial " << trial;
        EXPECT_TRUE(gameState.moveValid);
    }
    // Both outcomes must have been tried.
    EXPECT_GT(found, 50);
    // Without these two counts the test could pass while one of the branches was hardly ever
    // entered.
    EXPECT_GT(none, 5);
}

TEST_F(Computer, AnEmptyRackDrawsSevenRealsAndNoSquare)
{
    for (int s = 1; s <= 7; ++s)
        currentPlayerRecord().rack[s] = -1;
    seedRandom(77);
    uint8_t slot = 9, column = 9, row = 9;
    uint64_t before = headlessNowMs();
    EXPECT_EQ(findBestPlacement(slot, column, row), -1);
    EXPECT_GE(headlessNowMs() - before, 500u);
    EXPECT_EQ(slot, 9);
    EXPECT_EQ(column, 9);
    EXPECT_EQ(row, 9);
    // The next three numbers show how far the generator has moved. The order of the calls is
    // certain, because elements in braces are evaluated from left to right.
    std::vector<int> after{randomInt(1000), randomInt(1000), randomInt(1000)};
    seedRandom(77);
    // Seven reals drawn from the same seed must lead to the same place. A search that skipped the
    // draws for empty slots would change the random numbers of everything after it.
    for (int i = 0; i < 7; ++i)
        randomReal();
    EXPECT_EQ(after, (std::vector<int>{randomInt(1000), randomInt(1000), randomInt(1000)}));
}

TEST_F(Computer, AnEqualScoreGoesToTheLowerSlotWhateverTheStart)
{
    // Tile 6 on the Double square (2, 2) by 2 + 4 scores 12; tile 12 on the
    // plain squares (5, 6) and (8, 6) by 3 x 4 scores 12 as well.
    putTile(3, 2, 2);
    putTile(4, 2, 4);
    putTile(6, 6, 3);
    putTile(7, 6, 4);
    Player &player = currentPlayerRecord();
    // Slots count from 1, so the first element only fills index 0. The 6 is in slot 2 and the 12
    // in slot 5.
    int8_t rack[8] = {0, 90, 6, -1, -1, 12, -1, -1};
    std::copy(rack, rack + 8, player.rack);
    // The seed changes where the search starts, so 40 of them show that the tie does not depend on
    // it.
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        seedRandom(seed);
        uint8_t slot = 0, column = 0, row = 0;
        EXPECT_EQ(findBestPlacement(slot, column, row), 12);
        EXPECT_EQ(slot, 2) << "seed " << seed;
        EXPECT_EQ(column, 2);
        EXPECT_EQ(row, 2);
    }
}

TEST_F(Computer, TheWalkWrapsAtTheBoardsEnds)
{
    struct Case {
        bool forward;
        int column, row, nextColumn, nextRow;
    } cases[] = {
        {true, 14, 14, 1, 1}, {false, 1, 1, 14, 14}, {true, 14, 3, 1, 4},
        {false, 1, 4, 14, 3}, {true, 5, 9, 6, 9},    {false, 5, 9, 4, 9},
    };
    for (const Case &c : cases) {
        int column = c.column, row = c.row;
        // Columns run fastest: forward from 14, 3 goes to 1, 4, and backward from 1, 4 returns to
        // 14, 3. At the last square the row wraps as well.
        stepSquare(c.forward, column, row);
        EXPECT_EQ(column, c.nextColumn) << c.column << ", " << c.row << " " << c.forward;
        EXPECT_EQ(row, c.nextRow) << c.column << ", " << c.row << " " << c.forward;
    }
    for (bool forward : {true, false}) {
        std::set<int> seen;
        int column = 9, row = 13;
        // 14 * 14 = 196 steps must visit each square once and end where they began. The number
        // column * 100 + row is different for each square because a row never exceeds 14.
        for (int k = 0; k < 196; ++k) {
            seen.insert(column * 100 + row);
            stepSquare(forward, column, row);
        }
        EXPECT_EQ(seen.size(), 196u);
        EXPECT_EQ(column, 9);
        EXPECT_EQ(row, 13);
    }
}

TEST_F(Computer, NothingFittingAtFirstChangesTheWholeRack)
{
    // Five 7s held by player 1 and two by the computer: every 7 is out.
    setRack(1, {7, 7, 7, 7, 7, 1, 1});
    setRack(2, {7, 7, 2, 3, 4, 5, 6});
    int inBag = gameState.tilesInBag;
    playComputerTurn();
    EXPECT_TRUE(drawn("Changing"));
    EXPECT_TRUE(drawn("All Tiles ..."));
    EXPECT_FALSE(drawn("I Pass ..."));
    // Changing the rack does not count as acting; only the placement tests below see this flag
    // set.
    EXPECT_FALSE(gameState.turnActed);
    // Seven clicks for the returns, seven for the refill.
    EXPECT_EQ(clicksFrom(0), 14);
    // Seven tiles go back and seven come out, so the counter is unchanged. bagCount is compared
    // with it to show that counter and bag still agree.
    EXPECT_EQ(gameState.tilesInBag, inBag);
    EXPECT_EQ(bagCount(), inBag);
    for (int s = 1; s <= 7; ++s)
        EXPECT_GE(players[2].rack[s], 0);
    // The two 7s went into the lowest slots of the 7s, 44 and 45; the
    // refill only takes, so 46..50 are still out.
    for (int k = 46; k <= 50; ++k)
        EXPECT_EQ(tileBag[k], -17) << k;
    for (int k = 1; k <= 106; ++k) {
        // A tile that is in the bag must lie in a place of its own value, so a return to the wrong
        // place would show here. tileBag counts from 1 and bagContents from 0, hence the k - 1.
        if (tileBag[k] >= 0) {
            EXPECT_EQ(tileBag[k], bagContents[k - 1]) << k;
        }
    }
}

TEST_F(Computer, NothingFittingWithAnEmptyBagPasses)
{
    setRack(2, {1, 2, 3, 4, 5, 6, 7});
    // With no tile to draw a change is impossible, so the computer passes and keeps its rack.
    leaveInBag({});
    playComputerTurn();
    EXPECT_TRUE(drawn("I Pass ..."));
    EXPECT_FALSE(drawn("Changing"));
    EXPECT_EQ(clicksFrom(0), 6);
    EXPECT_EQ(rackOf(2), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(Computer, PlacesUntilNothingFitsThenPassesAndRefills)
{
    addLine();
    setRack(2, {90, 5, -1, -1, -1, -1, -1});
    leaveInBag({});
    playComputerTurn();
    EXPECT_EQ(cellOf(7, 4).value, 5);
    EXPECT_EQ(players[2].score, 5);
    EXPECT_TRUE(gameState.turnActed);
    // The words are drawn even after a placement, as soon as nothing more fits. The event for a
    // pass is stricter, as TheTurnIsToldAsItHappens shows.
    EXPECT_TRUE(drawn("I Pass ..."));
    EXPECT_EQ(rackOf(2), (std::vector<int>{90, -1, -1, -1, -1, -1, -1}));
}

TEST_F(Computer, TheSeventhPlacementPaysTheBonusBeforeTheNewTile)
{
    addLine();
    setRack(2, {5, -1, -1, -1, -1, -1, -1});
    leaveInBag({90});
    // Six placements are already counted, so the 5 is the seventh.
    gameState.placedThisTurn = 6;
    playComputerTurn();
    // textAt gives the place of a text in the log, negative when it is not there, so comparing two
    // places compares when they were drawn.
    long bonus = textAt("I have just won");
    long newTile = textAt("I Want a New Tile !");
    ASSERT_GE(bonus, 0);
    ASSERT_GE(newTile, 0);
    EXPECT_LT(bonus, newTile);
    // 5 points for the placement and 50 for the bonus.
    EXPECT_EQ(players[2].score, 55);
    EXPECT_EQ(gameState.tilesInBag, 0);
    // The 90 fits nowhere and stays in the slot the 5 left.
    EXPECT_EQ(players[2].rack[1], 90);
}

TEST_F(Computer, AHeldLeftButtonTerminatesOnlyAGameOfComputersAlone)
{
    for (bool solo : {true, false}) {
        SCOPED_TRACE(solo);
        // The framework has already called SetUp and will call TearDown after the test. Closing
        // first and opening again keeps the calls in pairs and gives each case a fresh game.
        TearDown();
        SetUp();
        gameState.computerSolo = solo;
        addLine();
        setRack(2, {5, -1, -1, -1, -1, -1, -1});
        int inBag = gameState.tilesInBag;
        // The button is down before the turn starts and is never released, yet the 5 is still
        // placed in both cases.
        headlessSetButtons(1);
        playComputerTurn();
        EXPECT_EQ(cellOf(7, 4).value, 5);
        if (solo) {
            EXPECT_TRUE(drawn("Terminating Game"));
            EXPECT_EQ(clicksFrom(timeOf("Terminating Game")), 5);
            EXPECT_EQ(gameState.roundCount, 2);
            EXPECT_EQ(gameState.endChoice, soloTerminated);
            EXPECT_FALSE(drawn("I Pass ..."));
            // The new tile of the Add square, and no refill.
            EXPECT_GE(players[2].rack[1], 0);
            // Six slots stay empty and the bag is one tile short, where the other case ends with a
            // full rack.
            EXPECT_EQ(emptySlotCount(), 6);
            EXPECT_EQ(gameState.tilesInBag, inBag - 1);
        } else {
            EXPECT_FALSE(drawn("Terminating Game"));
            EXPECT_EQ(gameState.endChoice, playOn);
            EXPECT_TRUE(drawn("I Pass ..."));
            EXPECT_EQ(emptySlotCount(), 0);
        }
    }
}

// Filled by hearTold, a plain function that carries no state of its own, so each case has to clear
// it before its turn.
std::vector<GameEvent> toldEvents;
void hearTold(const GameEvent &event)
{
    toldEvents.push_back(event);
}

// A page that puts the game in words hears what the computer did, each
// step once its score is counted: placements with square and points, the
// bonus, the new tile, the tiles of a change, a pass only when nothing was
// placed.
TEST_F(Computer, TheTurnIsToldAsItHappens)
{
    using K = GameEventKind;
    struct Case {
        const char *name;
        // Runs after SetUp and addLine, so it overrides the rack and bag they leave. The lambdas
        // capture nothing and so convert to this plain function pointer.
        void (*arrange)(); // the computer's rack and the bag
        int placedBefore;
        std::vector<K> kinds; // between the turn's start and its end
    } cases[] = {
        {"a placement, then nothing fits",
         [] {
             setRack(2, {90, 5, -1, -1, -1, -1, -1});
             leaveInBag({});
         },
         0,
         {K::tilePlaced}},
        {"the bonus and a new tile",
         [] {
             setRack(2, {5, -1, -1, -1, -1, -1, -1});
             leaveInBag({90});
         },
         6,
         {K::bonusWon, K::newTileTaken, K::tilePlaced}},
        {"nothing fits, the bag empty",
         [] {
             setRack(2, {1, 2, 3, 4, -1, -1, -1});
             leaveInBag({});
         },
         0,
         {K::turnPassed}},
        {"nothing fits, a change",
         [] {
             setRack(2, {90, 81, -1, -1, -1, -1, -1});
             leaveInBag({64});
         },
         0,
         {K::tileGivenBack, K::tileGivenBack}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        addLine();
        c.arrange();
        // With 6 the next placement earns the bonus; with 0 the single placement does not.
        gameState.placedThisTurn = uint8_t(c.placedBefore);
        toldEvents.clear();
        backendGameEvent = hearTold;
        playComputerTurn();
        // Taken out before the first assertion, because a failing ASSERT leaves the test at once
        // and the hook would stay for the next one.
        backendGameEvent = nullptr;
        ASSERT_FALSE(toldEvents.empty());
        EXPECT_EQ(toldEvents.back().kind, K::turnEnded);
        std::vector<K> kinds;
        // The last event is the turnEnded checked above and is left out. Writing i + 1 < size
        // avoids a subtraction on an unsigned size.
        for (size_t i = 0; i + 1 < toldEvents.size(); ++i)
            kinds.push_back(toldEvents[i].kind);
        EXPECT_EQ(kinds, c.kinds);
        for (const GameEvent &e : toldEvents) {
            EXPECT_EQ(e.player, 2);
            // This must stop the test on failure, since scores[1] is read below. The scores count
            // from 0, so player 2 is at index 1.
            ASSERT_EQ(e.scores.size(), size_t(gameState.playerCount));
        }
        for (const GameEvent &e : toldEvents) {
            if (e.kind != K::tilePlaced) continue;
            EXPECT_EQ(e.tile, 5);
            EXPECT_EQ(e.column, 7);
            EXPECT_EQ(e.row, 4);
            EXPECT_EQ(e.points, 5);
            // Counted, the bonus included.
            EXPECT_EQ(e.scores[1], players[2].score);
        }
        if (c.kinds[0] == K::tileGivenBack) {
            EXPECT_EQ(toldEvents[0].tile, 90);
            EXPECT_EQ(toldEvents[1].tile, 81);
            // The rack told with the second return is empty: both tiles are gone and the refill
            // has not yet started. The refill itself brings no event of its own.
            EXPECT_EQ(toldEvents[1].rack, (std::vector<int>{-1, -1, -1, -1, -1, -1, -1}));
        }
    }
}

// Keeps the plain turn set-up, without the switch to player 2 that Computer makes.
class Hint : public TurnTest
{
};

TEST_F(Hint, TheFirstHintAsksAndMarksLaterOnesDoNot)
{
    putTile(3, 2, 2);
    putTile(4, 2, 4);
    // Only the 6 fits, on 2, 2 by 2 + 4; the 90 and 81 before it show that the hint passes over
    // tiles that do not.
    setRack(1, {90, 81, 6, -1, -1, -1, -1});
    key('y');
    giveHint();
    EXPECT_TRUE(drawn("Confirm Hint Request ?"));
    long mark = textAt("HINT USED");
    ASSERT_GE(mark, 0);
    EXPECT_EQ(headlessTexts()[size_t(mark)].x, 396);
    EXPECT_EQ(headlessTexts()[size_t(mark)].y, 18);
    EXPECT_EQ(headlessTexts()[size_t(mark)].colour, inkColour);
    EXPECT_TRUE(players[1].hintUsed);
    // The pointer stands below the tile that fits, slot 3.
    EXPECT_EQ(input.x, 408 + 32 * 2);
    EXPECT_EQ(input.y, 83);
    EXPECT_TRUE(buttons[1].active);
    EXPECT_TRUE(buttons[9].active);

    // The log is emptied so that drawn sees the second hint only, and the pointer is moved off so
    // that its return has to come from that hint. No answer is typed this time, because no
    // question is expected.
    headlessTexts().clear();
    mouseMoveTo(100, 100);
    giveHint();
    EXPECT_FALSE(drawn("Confirm Hint Request ?"));
    EXPECT_FALSE(drawn("HINT USED"));
    EXPECT_EQ(input.x, 408 + 32 * 2);
}

TEST_F(Hint, ANoLeavesTheHintUnused)
{
    setRack(1, {1, 2, 3, 4, 5, 6, 7});
    key('n');
    giveHint();
    EXPECT_FALSE(players[1].hintUsed);
    EXPECT_FALSE(drawn("HINT USED"));
    // The next test gives the same rack and a yes, and there this message does appear; its absence
    // shows that a no stops before the search.
    EXPECT_FALSE(drawn("None of Your"));
    EXPECT_TRUE(drawn("Tiles Left: " + std::to_string(gameState.tilesInBag)));
    EXPECT_TRUE(buttons[5].active);
}

TEST_F(Hint, AHintThatFindsNothingStillCounts)
{
    setRack(1, {1, 2, 3, 4, 5, 6, 7});
    key('y');
    giveHint();
    EXPECT_TRUE(drawn("None of Your"));
    EXPECT_TRUE(drawn("Tiles is Good"));
    EXPECT_TRUE(buzzed());
    // The yes uses up the hint, whether or not a tile is found.
    EXPECT_TRUE(players[1].hintUsed);
}

} // namespace
