// SPDX-License-Identifier: GPL-3.0-or-later
// Clicks as a window hands them over, through the program's own loops: the
// press and the release both arrive before the program looks (a fast
// click, a tap, a click made during a question's sound), and the pointer
// has moved on by the time it reads. Each loop that tests several buttons
// must take such a click on whichever button it was made, once.
#include <filesystem>
#include <string>

#include "base/datafiles.h"
#include "platform/backend.h"
#include "screen/boxes.h"
#include "tests/support/turns_fixture.h"
#include "turns/human.h"

namespace
{

// Where the pointer has gone by the time the program reads: over the board,
// away from every button and the rack.
constexpr int awayX = 200, awayY = 200;

void wholeClick(int x, int y)
{
    input.x = x;
    input.y = y;
    inputButtonsPressed(1);
    inputButtonsReleased(1);
    input.x = awayX;
    input.y = awayY;
}

int centreX(int n)
{
    return (buttons[n].rect.x1 + buttons[n].rect.x2) / 2;
}
int centreY(int n)
{
    return (buttons[n].rect.y1 + buttons[n].rect.y2) / 2;
}

class Clicks : public TurnTest
{
  protected:
    void SetUp() override
    {
        TurnTest::SetUp();
        headlessSetLimitMs(headlessNowMs() + 3600 * 1000);
        // Tile 6 fits on the Double square (2, 2) by 2 + 4, for 12 points.
        putTile(3, 2, 2);
        putTile(4, 2, 4);
        setRack(1, {6, 1, 2, 3, 5, 7, 8});
        // The hall of fame is read and the options box writes its settings.
        if (folder.empty()) {
            folder = makeScratchFolder("clicks");
            ASSERT_FALSE(folder.empty());
            std::filesystem::copy_file(KORVELIN_SOURCE_DIR "/data/HALL2.SCR", folder + "HALL2.SCR");
        }
        dataDirectory = folder;
    }
    void TearDown() override
    {
        headlessOnDelay = nullptr;
        TurnTest::TearDown();
        if (!folder.empty()) std::filesystem::remove_all(folder);
    }
    std::string folder;
    // A whole click at (x, y) once the program reads the keyboard with
    // nothing typed: it comes between two passes of a loop.
    void wholeClickAt(int x, int y)
    {
        steps.push_back([x, y](ReadKind kind) {
            if (kind != ReadKind::keyboard || !input.keys.empty()) return false;
            wholeClick(x, y);
            return true;
        });
    }
    void wholeClickOn(int n) { wholeClickAt(centreX(n), centreY(n)); }
};

// The question's sound plays before its loop reads anything: a click made
// meanwhile, or at the loop's first read, is taken on either answer.
TEST_F(Clicks, AQuestionTakesAWholeClickOnEitherAnswer)
{
    const struct {
        int button;
        const char *answer;
    } answers[] = {{yesButton, "YES"}, {noButton, "NO"}};
    for (const auto &a : answers) {
        for (bool duringSound : {true, false}) {
            SCOPED_TRACE(std::string(a.answer) + (duringSound ? " during the sound" : " after it"));
            startGameScreen(2, 1);
            headlessSetLimitMs(headlessNowMs() + 60 * 1000);
            int delays = 0;
            headlessOnDelay = [&](unsigned) {
                if (duringSound && ++delays == 3) wholeClick(centreX(a.button), centreY(a.button));
            };
            bool clicked = duringSound;
            headlessOnRead = [&](ReadKind kind) {
                if (!clicked && kind == ReadKind::keyboard) {
                    wholeClick(centreX(a.button), centreY(a.button));
                    clicked = true;
                }
            };
            EXPECT_EQ(askYesNo("Want to Quit ?"), a.answer);
            headlessOnDelay = nullptr;
            headlessOnRead = nullptr;
            EXPECT_EQ(mouseButtons(), 0);
        }
    }
}

// Every command of the bar takes a whole click, whatever its place in the
// order of the tests; the dialogue it opens is then closed by its key.
TEST_F(Clicks, EveryCommandTakesAWholeClick)
{
    const struct {
        int button;
        const char *shows; // a text of what the command opens
        char close;        // 0: the command ends the turn
    } commands[] = {
        {hallOfFameButton, "HALL OF FAME", 'f'},
        {tilesLeftButton, "TILES LEFT", 't'},
        {exchangeButton, "- EXCHANGE TILES -", 'p'},
        {quitButton, "Want to Quit ?", 'n'},
        {hintButton, "Confirm Hint Request ?", 'n'},
        {optionsButton, "**  OPTIONS BOX  **", 'e'},
        {passButton(1), nullptr, 0},
    };
    for (const auto &c : commands) {
        SCOPED_TRACE(buttonCaption(c.button));
        steps.clear();
        SetUp();
        wholeClickOn(c.button);
        if (c.close != 0) key(uint8_t(c.close));
        if (c.button != exchangeButton && c.close != 0) key('p');
        playTurn();
        EXPECT_TRUE(steps.empty());
        if (c.shows != nullptr) {
            EXPECT_TRUE(drawn(c.shows));
        }
        // Taken once: the rack is whole and nothing was placed.
        EXPECT_EQ(cellOf(2, 2).value, -1);
        EXPECT_EQ(gameState.endChoice, playOn);
    }
}

// A zero-length click picks a rack tile up, and another drops it: the tile
// goes where it hung when the click was made.
TEST_F(Clicks, WholeClicksPickATileUpAndDropIt)
{
    wholeClickAt(slotX(1), slotY(1));
    // While the tile is carried only the mouse is read: the drop's click
    // comes at a frame's first read, with the pointer over the square.
    steps.push_back([this](ReadKind kind) {
        if (kind != ReadKind::mousePosition || carryGrid.columns == 0) return false;
        wholeClick(dropX(2), dropY(2));
        return true;
    });
    key('p');
    playTurn();
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(cellOf(2, 2).value, 6);
    EXPECT_EQ(players[1].score, 12);
    EXPECT_FALSE(drawn("Invalid Move !"));
}

// The options box answers each whole click once.
TEST_F(Clicks, TheOptionsBoxTakesEachWholeClickOnce)
{
    colourSet = 3;
    key('o');
    wholeClickOn(soundButton);
    wholeClickOn(coloursButton);
    wholeClickOn(exitOptionsButton);
    key('p');
    playTurn();
    EXPECT_TRUE(steps.empty());
    EXPECT_FALSE(soundOn);
    EXPECT_EQ(colourSet, 4);
}

// In the exchange each whole click on a tile gives that one tile back, and
// one on PASS ends it.
TEST_F(Clicks, TheExchangeTakesWholeClicksOnTilesAndPass)
{
    const int bagBefore = bagCount();
    key('x');
    wholeClickAt(slotX(2), slotY(2));
    wholeClickAt(slotX(5), slotY(5));
    then([this, bagBefore] {
        EXPECT_EQ(rackOf(1), (std::vector<int>{6, -1, 2, 3, -1, 7, 8}));
        EXPECT_EQ(bagCount(), bagBefore + 2);
    });
    wholeClickOn(passButton(1));
    playTurn();
    EXPECT_TRUE(steps.empty());
    EXPECT_TRUE(drawn("- EXCHANGE TILES -"));
}

} // namespace
