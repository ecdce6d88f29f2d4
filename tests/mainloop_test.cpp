// SPDX-License-Identifier: GPL-3.0-or-later
// The rounds and the end of a game as the main loop runs them: the drawn
// opener, turns that end the round or the game, the final scoring's
// penalties and questions, and the pointer shown for every human turn.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/mainloop.h"
#include "base/datafiles.h"
#include "frontend/startup.h"
#include "game/random.h"
#include "game/record.h"
#include "game/rules.h"
#include "game/state.h"
#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "platform/mouse.h"
#include "screen/buttons.h"
#include "tests/support/machine.h"
#include "turns/endgame.h"

namespace
{

// The turns a round gave, and what each scripted turn does.
std::vector<int> movers;
int quitter = 0; // this player's turn ends the game
int placer = 0;  // this player places a tile

void scriptedTurn()
{
    movers.push_back(gameState.currentPlayer);
    if (gameState.currentPlayer == placer) gameState.turnActed = true;
    if (gameState.currentPlayer == quitter) {
        gameState.endChoice = samePlayers;
        gameState.currentPlayer = gameState.playerCount;
    }
}

class Rounds : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        resetMachine();
        movers.clear();
        quitter = placer = 0;
        gameState.endChoice = playOn;
        gameState.roundCount = 0;
        gameState.firstRound = true;
        gameState.playerCount = 4;
    }
    // A seed whose first draw opens the first round with this player.
    void seedForOpener(int player)
    {
        for (uint32_t seed = 1;; seed++) {
            seedRandom(seed);
            if (randomInt(gameState.playerCount) + 1 == player) {
                seedRandom(seed);
                return;
            }
        }
    }
};

TEST_F(Rounds, TheOpenerIsEvenlyDrawn)
{
    for (int count : {2, 3, 4}) {
        SCOPED_TRACE(count);
        const int games = 4000;
        std::vector<int> opened(count + 1, 0);
        for (int seed = 1; seed <= games; seed++) {
            seedRandom(uint32_t(seed));
            gameState.playerCount = uint8_t(count);
            gameState.firstRound = true;
            int p = roundStartPlayer();
            ASSERT_GE(p, 1);
            ASSERT_LE(p, count);
            opened[p]++;
            EXPECT_FALSE(gameState.firstRound);
            EXPECT_EQ(roundStartPlayer(), 1) << "later rounds open with player 1";
        }
        // about 4.5 standard deviations either side
        double expected = double(games) / count;
        for (int p = 1; p <= count; p++)
            EXPECT_NEAR(opened[p], expected, 0.1 * expected) << p;
    }
}

TEST_F(Rounds, TheFirstRoundRunsFromTheDrawnPlayerOnly)
{
    seedForOpener(3);
    playRound(scriptedTurn);
    EXPECT_EQ(movers, (std::vector<int>{3, 4}));
    EXPECT_EQ(gameState.roundCount, 1);
    movers.clear();
    placer = 2;
    playRound(scriptedTurn);
    EXPECT_EQ(movers, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(gameState.roundCount, 1) << "a round with a placement is not counted";
    EXPECT_FALSE(gameState.firstRound);
}

TEST_F(Rounds, ATurnThatEndsTheGameEndsTheRound)
{
    gameState.firstRound = false;
    quitter = 2;
    playRound(scriptedTurn);
    EXPECT_EQ(movers, (std::vector<int>{1, 2}));
}

TEST_F(Rounds, ATurnThatSetsEndChoiceStopsTheRoundEvenMidway)
{
    // a terminated computer-only game leaves currentPlayer where it was
    gameState.firstRound = false;
    auto terminateAtOne = [] {
        movers.push_back(gameState.currentPlayer);
        gameState.endChoice = soloTerminated;
        gameState.roundCount = 2;
    };
    playRound(+terminateAtOne);
    EXPECT_EQ(movers, (std::vector<int>{1}));
    EXPECT_EQ(gameState.roundCount, 3);
}

TEST(FinalScore, ThePenaltyIsTheSumOfTheRackTiles)
{
    const int8_t rack[8] = {0, 90, 0, -1, 5, -1, -1, 2};
    std::copy(rack, rack + 8, players[2].rack);
    EXPECT_EQ(rackPenalty(2), 97);
    for (int slot = 1; slot <= 7; slot++)
        players[2].rack[slot] = -1;
    EXPECT_EQ(rackPenalty(2), 0);
    for (int slot = 1; slot <= 7; slot++)
        players[2].rack[slot] = 90;
    EXPECT_EQ(rackPenalty(2), 630);
}

// Computer opponents only, so nobody enters the hall of fame and its file
// is only read.
class FinalScoring : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        resetMachine();
        InitGraph("");
        setUpScreen();
        applyButtonMask("222222222222"); // as a game in play leaves them
        dataDirectory = std::string(KORVELIN_SOURCE_DIR) + "/data/";
        gameState.playerCount = 3;
        gameState.currentPlayer = 2;
        const int8_t racks[4][8] = {{},
                                    {0, 90, 0, -1, 5, -1, -1, 2},
                                    {0, -1, -1, -1, -1, -1, -1, -1},
                                    {0, 10, 20, 30, 40, 50, 60, 70}};
        for (int p = 1; p <= 3; p++) {
            players[p].name = "COMP" + std::to_string(p);
            players[p].score = 100;
            std::copy(racks[p], racks[p] + 8, players[p].rack);
        }
    }
    void TearDown() override { headlessOnRead = nullptr; }
    // The hall of fame's exit key, then the answers to the two questions,
    // one at each keyboard read (a button press flushes the keyboard).
    void answer(const std::string &keys)
    {
        pending = keys;
        headlessOnRead = [this](ReadKind kind) {
            if (kind != ReadKind::keyboard || pending.empty() || !input.keys.empty()) return;
            headlessPushKey(uint8_t(pending[0]));
            pending.erase(0, 1);
        };
    }
    std::string pending;
};

TEST_F(FinalScoring, TakesThePenaltiesAndAsksForTheSamePlayers)
{
    answer("FYY");
    finalScoring();
    EXPECT_EQ(players[1].score, 3);
    EXPECT_EQ(players[2].score, 100);
    EXPECT_EQ(players[3].score, -180) << "a score may go negative";
    EXPECT_EQ(gameState.endChoice, samePlayers);
    EXPECT_EQ(gameState.currentPlayer, 3);
}

TEST_F(FinalScoring, NewPlayersOrBackToTheTitle)
{
    SetFillStyle(solidFill, 5);
    Bar(0, 470, 4, 479);
    answer("FYN");
    finalScoring();
    EXPECT_EQ(gameState.endChoice, newPlayers);
    EXPECT_EQ(GetPixel(2, 475), 5) << "the screen stays";

    answer("FN");
    finalScoring();
    EXPECT_EQ(gameState.endChoice, backToTitle);
    EXPECT_EQ(GetPixel(2, 475), 0) << "the screen is cleared";
    EXPECT_LT(mouseVisibility(), 0);
}

// The whole program, from start-up to Exit, on roads of two human players
// that quit at the first turn of each game. At the first poll of every human
// turn the pointer must show, whatever led there.
namespace road
{

std::string keys;
char *recordBuffer = nullptr;
size_t recordSize = 0;
size_t recordSeen = 0;
std::string firstPolls;

// A human turn's record line comes before the glide to the rack and the
// command bar; the first button read after it is the turn's first poll.
void atRead(ReadKind kind)
{
    if (kind == ReadKind::keyboard && input.keys.empty() && !keys.empty()) {
        headlessPushKey(uint8_t(keys[0]));
        keys.erase(0, 1);
    }
    if (kind != ReadKind::mouseButtons) return;
    std::string added(recordBuffer + recordSeen, recordSize - recordSeen);
    recordSeen = recordSize;
    if (added.find("\"ev\":\"turn\"") != std::string::npos &&
        added.find("\"computer\":false") != std::string::npos)
        firstPolls += mouseVisibility() == 0 ? " shown" : " hidden";
}

void atExit(int)
{
    std::fprintf(stderr, "first polls:%s.\n", firstPolls.c_str());
}

[[noreturn]] void play(const std::string &folder, const std::string &typed)
{
    if (chdir(folder.c_str()) != 0) std::_Exit(90);
    resetMachine();
    headlessSetStart("2026-05-04 10:11:12.14");
    recordFile = open_memstream(&recordBuffer, &recordSize);
    keys = typed;
    headlessOnRead = atRead;
    headlessExitHandler = atExit;
    mainLoop();
}

} // namespace road

TEST(Roads, ThePointerShowsAtTheFirstPollOfEveryHumanTurn)
{
    const std::string game = "sann\rbob\r\r"; // Start, two names, an empty third
    const std::string quit = "qyf";           // QUIT, YES, the hall of fame closed
    const std::string refused = "s\r";        // Start and no name at all
    const struct {
        const char *road;
        std::string keys;
        const char *seen;
    } roads[] = {
        {"a first game", game + quit + "ne", " shown"},
        {"a refused entry first", refused + game + quit + "ne", " shown"},
        {"two refused entries first", refused + "sann\r\r" + game + quit + "ne", " shown"},
        {"the same players again", game + quit + "yy" + quit + "ne", " shown shown"},
        {"new players", game + quit + "yn" + "ann\rbob\r\r" + quit + "ne", " shown shown"},
        {"new players refused, then a game", game + quit + "yn" + "\r" + game + quit + "ne",
         " shown shown"},
        {"back to the title, then a game", game + quit + "n" + game + quit + "ne", " shown shown"},
    };
    const std::string folder = makeScratchFolder("roads");
    ASSERT_FALSE(folder.empty());
    for (const auto &entry : std::filesystem::directory_iterator(KORVELIN_SOURCE_DIR "/data"))
        std::filesystem::copy_file(entry.path(), folder + entry.path().filename().string());
    for (const auto &r : roads) {
        SCOPED_TRACE(r.road);
        EXPECT_EXIT(road::play(folder, r.keys), ::testing::ExitedWithCode(0),
                    std::string("first polls:") + r.seen + "\\.");
    }
    std::filesystem::remove_all(folder);
}

} // namespace
