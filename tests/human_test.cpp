// SPDX-License-Identifier: GPL-3.0-or-later
// The human turn: a tile picked up, carried and dropped (valid and
// invalid drops, what each frame shows while it is carried, quick clicks),
// and the turn's buttons and keys around it (exchange, quit, the last
// tile, the places offered while the turn waits).
#include <filesystem>

#include "base/datafiles.h"
#include "frontend/startup.h"
#include "game/rules.h"
#include "platform/backend.h"
#include "platform/mouse.h"
#include "platform/system.h"
#include "screen/boxes.h"
#include "screen/layout.h"
#include "tests/support/machine.h"
#include "tests/support/turns_fixture.h"
#include "turns/human.h"

namespace
{

class Human : public TurnTest
{
  protected:
    void SetUp() override
    {
        TurnTest::SetUp();
        // Tile 6 fits on the Double square (2, 2) by 2 + 4, for 12 points.
        putTile(3, 2, 2);
        putTile(4, 2, 4);
        setRack(1, {6, 1, 2, 3, 5, 7, 8});
        takeSnapshot();
    }
    std::vector<uint8_t> snapshot;
    void takeSnapshot()
    {
        snapshot.assign(&surface.pixels[0][0], &surface.pixels[0][0] + 480 * 640);
    }
    // The picture is as it was, apart from the message box.
    bool pictureUnchangedOutsideMessageBox()
    {
        const Rect &m = messageBoxRect;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                bool inBox = x >= m.x1 - 1 && x <= m.x2 + 5 && y >= m.y1 - 5 && y <= m.y2 + 1;
                if (!inBox && surface.pixels[y][x] != snapshot[size_t(y * 640 + x)]) {
                    ADD_FAILURE() << "pixel " << x << ", " << y << " changed";
                    return false;
                }
            }
        }
        return true;
    }
    void dropOffTheBoardAndExpectNothingPlaced();
};

TEST_F(Human, FinderAndSlotHitTestsAreHalfOpen)
{
    struct Case {
        int x, y, column, row;
    } cases[] = {
        {20, 20, 1, 1}, {42, 42, 1, 1},     {43, 30, 0, 0},   {30, 43, 0, 0}, {44, 30, 0, 0},
        {45, 45, 2, 2}, {345, 345, 14, 14}, {368, 345, 0, 0}, {19, 30, 0, 0}, {500, 300, 0, 0},
    };
    for (const Case &c : cases) {
        int column = -1, row = -1;
        boardSquareAt(c.x, c.y, column, row);
        EXPECT_EQ(column, c.column) << c.x << ", " << c.y;
        EXPECT_EQ(row, c.row) << c.x << ", " << c.y;
    }
    currentPlayerRecord().rack[2] = -1;
    struct Click {
        int x, y, buttons, slot;
    } clicks[] = {
        {396, 59, 1, 1}, {418, 81, 1, 1}, {419, 70, 1, 0}, {396, 82, 1, 0},
        {400, 70, 2, 0}, {400, 70, 3, 0}, {430, 70, 1, 0}, {590, 70, 1, 7},
    };
    for (const Click &c : clicks) {
        headlessSetPointer(c.x, c.y);
        headlessSetButtons(c.buttons);
        EXPECT_EQ(clickedRackSlot(), c.slot) << c.x << ", " << c.y << " buttons " << c.buttons;
    }
}

TEST_F(Human, InvalidDropsComeBackAndChangeNothing)
{
    struct Case {
        const char *where;
        int x, y;
    } cases[] = {
        {"outside the board", 500, 300},
        // The point under the tile's middle on x1 + 23 of column 6.
        {"a gap between squares", squareRect[6][1].x1 + 23 + 12, dropY(9)},
        {"an occupied square", dropX(3), dropY(2)},
        {"a square where it does not fit", dropX(10), dropY(10)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        headlessTexts().clear();
        headlessTones().clear();
        std::vector<int> board = boardValues(), rack = rackOf(1);
        int16_t score = players[1].score;
        dropAt(c.x, c.y);
        dragTileToBoard(1);
        EXPECT_TRUE(steps.empty());
        EXPECT_TRUE(drawn("Invalid Move !"));
        EXPECT_TRUE(buzzed());
        EXPECT_EQ(boardValues(), board);
        EXPECT_EQ(rackOf(1), rack);
        EXPECT_EQ(players[1].score, score);
        EXPECT_EQ(gameState.placedThisTurn, 0);
        EXPECT_FALSE(gameState.turnActed);
        EXPECT_TRUE(pictureUnchangedOutsideMessageBox());
        EXPECT_TRUE(drawn("Tiles Left: " + std::to_string(gameState.tilesInBag)));
        // Pick-up and end-of-drag clicks.
        EXPECT_EQ(clicksFrom(0), 2);
        EXPECT_EQ(input.x, 408 + 32 * 3);
        EXPECT_EQ(input.y, 83);
    }
}

TEST_F(Human, AValidDropPlacesAndPays)
{
    dropAt(dropX(2), dropY(2));
    dragTileToBoard(1);
    EXPECT_EQ(cellOf(2, 2).value, 6);
    EXPECT_EQ(players[1].rack[1], -1);
    EXPECT_EQ(players[1].score, 12);
    EXPECT_EQ(gameState.placedThisTurn, 1);
    EXPECT_TRUE(gameState.turnActed);
    EXPECT_FALSE(drawn("Invalid Move !"));
    EXPECT_FALSE(drawn("Want A New Tile ?"));
}

// One frame of a carry: the pointer put at (x, y) while the frame reads it,
// where the frame left it noted at its end, the button pressed there on drop.
Step frame(std::vector<std::pair<int, int>> &held, uint64_t &pressedAt, int x, int y, bool drop)
{
    return [&held, &pressedAt, x, y, drop](ReadKind kind) {
        if (kind == ReadKind::mousePosition) {
            headlessSetPointer(x, y);
            return false;
        }
        if (kind != ReadKind::mouseButtons) return false;
        held.emplace_back(input.x, input.y);
        if (drop) {
            headlessSetButtons(1);
            pressedAt = headlessNowMs();
        }
        return true;
    };
}

// After the steps so far, the tile still carried is dropped off the board
// at (500, 300): every step was taken, square (2, 2) stayed empty and the
// move was refused.
void Human::dropOffTheBoardAndExpectNothingPlaced()
{
    std::vector<std::pair<int, int>> held;
    steps.push_back(frame(held, pressedAt, 500, 300, true));
    release();
    dragTileToBoard(1);
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(cellOf(2, 2).value, -1);
    EXPECT_TRUE(drawn("Invalid Move !"));
}

TEST_F(Human, TheCarriedTileStaysOnTheScreen)
{
    std::vector<std::pair<int, int>> held;
    release();
    steps.push_back(frame(held, pressedAt, 5, 5, false));
    steps.push_back(frame(held, pressedAt, 639, 479, false));
    steps.push_back(frame(held, pressedAt, 200, 31, true));
    release();
    dragTileToBoard(1);
    EXPECT_EQ(held, (std::vector<std::pair<int, int>>{{30, 30}, {630, 460}, {200, 31}}));
    EXPECT_TRUE(drawn("Invalid Move !"));
}

// The block of the picture under a tile carried with the pointer at (x, y).
std::vector<uint8_t> carriedBlock(int x, int y)
{
    std::vector<uint8_t> block;
    for (int row = y - 23; row <= y; ++row)
        block.insert(block.end(), &surface.pixels[row][x - 23], &surface.pixels[row][x + 1]);
    return block;
}

// Each frame of a carry erases the tile and reads the pointer before it
// draws the tile again: a frame put out at those reads would show the board
// without the tile, and a tile held still would blink. Every frame shown
// while the tile is carried shows it.
TEST_F(Human, EveryFramePresentedWhileATileIsCarriedShowsTheTile)
{
    std::vector<std::pair<int, int>> held;
    bool carrying = false;
    std::vector<uint8_t> withTile;
    int shown = 0, withoutTile = 0;
    release();
    for (int i = 0; i < 12; ++i)
        steps.push_back(frame(held, pressedAt, 200, 200, false));
    steps.push_back([&](ReadKind kind) {
        carrying = false;
        return frame(held, pressedAt, 200, 200, true)(kind);
    });
    release();
    headlessOnDelay = [&](unsigned ms) {
        if (ms != 125 || carrying) return;
        carrying = true;
        withTile = carriedBlock(200, 200);
    };
    headlessOnPresent = [&] {
        if (!carrying) return;
        ++shown;
        if (carriedBlock(200, 200) != withTile) ++withoutTile;
    };
    dragTileToBoard(1);
    headlessOnPresent = nullptr;
    headlessOnDelay = nullptr;
    EXPECT_TRUE(steps.empty());
    EXPECT_GE(shown, 10);
    EXPECT_EQ(withoutTile, 0) << "of " << shown << " frames shown while the tile was carried";
}

TEST_F(Human, AClickShorterThanAFrameGoesUnseen)
{
    release();
    // Frame 1 over the square where the tile fits, the button down during
    // the frame and up again before its end.
    steps.push_back([this](ReadKind kind) {
        if (kind == ReadKind::mousePosition) {
            headlessSetPointer(dropX(2), dropY(2));
            headlessSetButtons(1);
            pressedAt = headlessNowMs();
            return false;
        }
        if (kind != ReadKind::mouseButtons) return false;
        headlessSetButtons(0);
        return true;
    });
    dropOffTheBoardAndExpectNothingPlaced();
    EXPECT_EQ(players[1].rack[1], 6);
}

TEST_F(Human, BothButtonsDoNotDrop)
{
    release();
    steps.push_back([this](ReadKind kind) {
        if (kind == ReadKind::mousePosition) headlessSetPointer(dropX(2), dropY(2));
        if (kind != ReadKind::mouseButtons) return false;
        headlessSetButtons(3);
        pressedAt = headlessNowMs();
        return true;
    });
    std::vector<std::pair<int, int>> held;
    steps.push_back(frame(held, pressedAt, 500, 300, false));
    dropOffTheBoardAndExpectNothingPlaced();
}

class HumanTurn : public Human
{
};

TEST_F(HumanTurn, APlacementBarsTheExchangeForTheRestOfTheTurn)
{
    ASSERT_GT(gameState.tilesInBag, 0);
    dragTo(1, dropX(2), dropY(2));
    key('x');
    then([] { EXPECT_FALSE(buttons[3].active); });
    // The tiles-left board and back restore the bar; EXCHANGE stays barred.
    key('t');
    key('t');
    key('x');
    key('p');
    playTurn();
    EXPECT_FALSE(drawn("- EXCHANGE TILES -"));
    EXPECT_EQ(players[1].score, 12);
    EXPECT_EQ(cellOf(2, 2).value, 6);
    // The turn ended with a refill.
    EXPECT_EQ(emptySlotCount(), 0);
}

TEST_F(HumanTurn, ExchangeIsOfferedBeforeAnyPlacement)
{
    ASSERT_GT(gameState.tilesInBag, 0);
    key('x');
    key('p');
    playTurn();
    EXPECT_TRUE(drawn("- EXCHANGE TILES -"));
}

// After every dialogue that puts the command bar back, EXCHANGE TILES answers
// exactly while the bag holds tiles and nothing has been placed in the turn.
TEST_F(HumanTurn, EveryRestoredBarSettlesTheExchangeButton)
{
    struct Dialogue {
        const char *name;
        char open, close; // close 0: the dialogue closes by itself
    } dialogues[] = {
        {"hall of fame", 'f', 'f'}, {"tiles left", 't', 't'}, {"quit answered NO", 'q', 'n'},
        {"hint", 'h', 'y'},         {"options", 'o', 'e'},
    };
    enum class Road { turnStart, emptyBag, placement, newTile, bonus };
    struct Case {
        const char *name;
        Road road;
        bool exchange;
    } cases[] = {
        {"a turn start with tiles in the bag", Road::turnStart, true},
        {"a turn start with an empty bag", Road::emptyBag, false},
        {"a placement", Road::placement, false},
        {"a new tile", Road::newTile, false},
        {"the bonus", Road::bonus, false},
    };
    // Tile 6 fits beside 2 and 4 on these plain and double squares of
    // column 2, and on the Add square (7, 4).
    const int bonusRows[7] = {1, 2, 3, 4, 6, 7, 8};
    // The hall of fame is read and the options box writes its settings.
    const std::string folder = makeScratchFolder("bar");
    ASSERT_FALSE(folder.empty());
    std::filesystem::copy_file(KORVELIN_SOURCE_DIR "/data/HALL2.SCR", folder + "HALL2.SCR");
    for (const Case &c : cases) {
        for (const Dialogue &d : dialogues) {
            SCOPED_TRACE(std::string("after ") + c.name + ", then the " + d.name);
            SetUp();
            reads = 0;
            dataDirectory = folder;
            char close = d.close;
            switch (c.road) {
            case Road::turnStart: break;
            case Road::emptyBag:
                leaveInBag({});
                // The tiles-left board only says there are none.
                if (d.open == 't') close = 0;
                break;
            case Road::placement: dragTo(1, dropX(2), dropY(2)); break;
            case Road::newTile:
                putTile(8, 4, 2);
                putTile(9, 4, 4);
                dragTo(1, dropX(7), dropY(4));
                key('y');
                break;
            case Road::bonus:
                setRack(1, {6, 6, 6, 6, 6, 6, 6});
                for (int k = 0; k < 7; ++k) {
                    putTile(3, bonusRows[k], 2);
                    putTile(4, bonusRows[k], 4);
                    dragTo(k + 1, dropX(2), dropY(bonusRows[k]));
                }
                // The rack is empty after the bonus and the turn ends with
                // the pass; a key typed while the last tile was carried
                // still opens its dialogue first.
                steps.insert(steps.end() - 1, [&d](ReadKind kind) {
                    if (kind != ReadKind::mouseButtons || input.buttons != 1) return false;
                    headlessPushKey(uint8_t(d.open));
                    return true;
                });
                break;
            }
            if (c.road != Road::bonus) key(uint8_t(d.open));
            if (close != 0) key(uint8_t(close));
            auto check = [&c] {
                const Button &b = buttons[3];
                EXPECT_EQ(b.active, c.exchange);
                EXPECT_EQ(GetPixel(b.rect.x1, b.rect.y2), c.exchange ? b.ink : b.inkInactive);
            };
            // After the options box the same pass goes on to the test of the
            // empty rack, which ends the turn at once.
            bool endsWithTheBox = c.road == Road::bonus && d.open == 'o';
            if (!endsWithTheBox) then(check);
            if (c.road != Road::bonus) {
                key('x');
                key('p');
            }
            playTurn();
            if (endsWithTheBox) check();
            EXPECT_TRUE(steps.empty());
            if (c.road == Road::bonus) {
                EXPECT_TRUE(drawn("a 50-points Bonus"));
            }
            if (c.road == Road::newTile) {
                EXPECT_TRUE(drawn("Want A New Tile ?"));
            }
            EXPECT_EQ(drawn("- EXCHANGE TILES -"), c.exchange);
        }
    }
    std::filesystem::remove_all(folder);
}

TEST_F(HumanTurn, QuitAnsweredNoPutsTheBarBack)
{
    key('q');
    key('n');
    then([] {
        for (int n = 1; n <= 6; ++n)
            EXPECT_TRUE(buttons[n].active) << n;
        EXPECT_FALSE(buttons[7].active);
        EXPECT_FALSE(buttons[8].active);
        EXPECT_TRUE(buttons[9].active);
    });
    key('p');
    playTurn();
    EXPECT_TRUE(drawn("Want to Quit ?"));
    EXPECT_EQ(gameState.endChoice, playOn);
    EXPECT_EQ(rackOf(1), (std::vector<int>{6, 1, 2, 3, 5, 7, 8}));
}

TEST_F(HumanTurn, PlayingTheLastTileEndsTheTurn)
{
    setRack(1, {-1, -1, -1, 6, -1, -1, -1});
    int inBag = gameState.tilesInBag;
    dragTo(4, dropX(2), dropY(2));
    playTurn();
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(cellOf(2, 2).value, 6);
    EXPECT_EQ(emptySlotCount(), 0);
    EXPECT_EQ(gameState.tilesInBag, inBag - 7);
}

TEST_F(HumanTurn, ExtendedKeysAreSwallowedWhole)
{
    // F10 gives 0 and 68; a lone 68 would be the letter D.
    headlessPushKey(0);
    headlessPushKey(68);
    headlessPushKey('x');
    readKeyText(true);
    EXPECT_EQ(keyText, "");
    readKeyText(true);
    EXPECT_EQ(keyText, "X");
    readKeyText(true);
    EXPECT_EQ(keyText, "");
    headlessPushKey(0);
    readKeyText(false);
    EXPECT_EQ(keyText, std::string(1, '\0'));
}

// While a human turn waits for a click, the rack's filled slots are the
// places a finger may pick a tile up from, each named by its tile's number;
// none once the turn is over, and none at any read of a computer's turn.
TEST_F(HumanTurn, TheFilledRackSlotsAreOfferedAsPlacesWhileTheTurnWaits)
{
    struct Case {
        const char *name;
        std::vector<int> empty; // slots emptied before the turn
    } cases[] = {
        {"a full rack", {}},
        {"gaps", {2, 3, 6}},
        {"the last slot alone", {1, 2, 3, 4, 5, 6}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setRack(1, {6, 1, 2, 3, 5, 7, 8});
        setRack(2, {9, 10, 11, 12, 13, 14, 15});
        for (int s : c.empty) {
            returnTileToBag(players[1].rack[s]);
            players[1].rack[s] = -1;
        }
        std::vector<PickPlace> expected;
        for (int s = 1; s <= 7; ++s) {
            const Rect &r = slotRect[1][s];
            if (players[1].rack[s] >= 0)
                expected.push_back(
                    {r.x1, r.y1, r.x2 - r.x1, r.y2 - r.y1, std::to_string(players[1].rack[s])});
        }
        gameState.currentPlayer = 1;
        then([&] { EXPECT_EQ(offeredPlaces, expected); });
        key('p');
        playTurn();
        EXPECT_TRUE(steps.empty());
        EXPECT_TRUE(offeredPlaces.empty());

        gameState.currentPlayer = 2;
        bool offered = false;
        auto watch = headlessOnRead;
        headlessOnRead = [&offered, watch](ReadKind kind) {
            offered = offered || !offeredPlaces.empty();
            watch(kind);
        };
        playTurn();
        headlessOnRead = watch;
        EXPECT_TRUE(gameState.computerTurn);
        EXPECT_FALSE(offered);
    }
}

} // namespace

namespace
{

std::vector<GameEvent> toldEvents;
void hearTold(const GameEvent &event)
{
    toldEvents.push_back(event);
}

} // namespace

// A page that puts the game in words hears each step of a person's turn as
// it happens, with every player's score as it stands after it, and sees the
// board's squares named while a tile is carried.
TEST_F(HumanTurn, TheTurnIsToldAsItHappens)
{
    struct Case {
        const char *name;
        bool place;
        std::vector<GameEventKind> kinds;
    } cases[] = {
        // The rack stays full through the first case.
        {"PASS alone",
         false,
         {GameEventKind::turnBegan, GameEventKind::turnPassed, GameEventKind::turnEnded}},
        {"a placement, then PASS",
         true,
         {GameEventKind::turnBegan, GameEventKind::tilePlaced, GameEventKind::turnEnded}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        toldEvents.clear();
        std::vector<std::string> namesWhileCarried;
        auto watch = headlessOnRead;
        headlessOnRead = [&namesWhileCarried, watch](ReadKind kind) {
            if (!carryGrid.names.empty()) namesWhileCarried = carryGrid.names;
            watch(kind);
        };
        backendGameEvent = hearTold;
        if (c.place) dragTo(1, dropX(2), dropY(2));
        key('p');
        playTurn();
        backendGameEvent = nullptr;
        headlessOnRead = watch;
        ASSERT_EQ(toldEvents.size(), c.kinds.size());
        for (size_t i = 0; i < toldEvents.size(); ++i) {
            const GameEvent &e = toldEvents[i];
            EXPECT_EQ(e.kind, c.kinds[i]) << i;
            EXPECT_EQ(e.player, 1) << i;
            ASSERT_EQ(e.scores.size(), size_t(gameState.playerCount)) << i;
            EXPECT_EQ(e.names[1], players[2].name) << i;
            ASSERT_EQ(e.rack.size(), 7u) << i;
        }
        EXPECT_EQ(toldEvents[0].rack, (std::vector<int>{6, 1, 2, 3, 5, 7, 8}));
        if (c.place) {
            const GameEvent &placed = toldEvents[1];
            EXPECT_EQ(placed.tile, 6);
            EXPECT_EQ(placed.column, 2);
            EXPECT_EQ(placed.row, 2);
            EXPECT_EQ(placed.points, 12);
            EXPECT_EQ(placed.scores[0], 12);
            EXPECT_EQ(placed.rack[0], -1);
            ASSERT_EQ(namesWhileCarried.size(), 196u);
            // Row by row: (column 2, row 2) is the 16th, its neighbour the 17th.
            EXPECT_EQ(namesWhileCarried[15], "row 2, column 2, double square, empty");
            EXPECT_EQ(namesWhileCarried[16], "row 2, column 3: 2");
            for (int r = 1; r <= 14; ++r) {
                for (int col = 1; col <= 14; ++col) {
                    if (cellOf(col, r).kind != Plain || cellOf(col, r).value >= 0) continue;
                    EXPECT_EQ(namesWhileCarried[size_t((r - 1) * 14 + col - 1)],
                              "row " + std::to_string(r) + ", column " + std::to_string(col) +
                                  ", empty");
                }
            }
        } else {
            EXPECT_TRUE(namesWhileCarried.empty());
        }
        // The refill is in the last word of the turn.
        EXPECT_EQ(toldEvents.back().rack, rackOf(1));
    }
}
