// SPDX-License-Identifier: GPL-3.0-or-later
// A game set up on the headless machine for the tests of the turns, and a
// player who acts at the moments the program reads the mouse or keyboard.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "base/settings.h"
#include "frontend/options.h"
#include "game/newgame.h"
#include "game/random.h"
#include "game/state.h"
#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "screen/buttons.h"
#include "screen/deal.h"
#include "screen/gamescreen.h"
#include "screen/layout.h"
#include "screen/pictures.h"
#include "tests/support/machine.h"

// One act of the player: called at every read until it says it is done.
using Step = std::function<bool(ReadKind)>;

class TurnTest : public ::testing::Test
{
  protected:
    std::deque<Step> steps;
    long reads = 0;

    void SetUp() override
    {
        startMachine();
        makePictures();
        setUpScreen();
        seedRandom(12345);
        soundOn = true;
        speedName = "FAST";
        pacing.stepDelay = 0;
        players[1].name = "ANNA";
        players[2].name = "COMP1";
        gameState.playerCount = 2;
        gameState.computerSolo = false;
        resetGame();
        layOutBoard();
        dealRacks();
        // Each test deals what it needs.
        setRack(1, {});
        setRack(2, {});
        clearBoard();
        gameState.currentPlayer = 1;
        gameState.computerTurn = false;
        gameState.placedThisTurn = 0;
        gameState.turnActed = false;
        headlessSetButtons(0);
        headlessOnRead = [this](ReadKind kind) {
            // A program that never stops reading has lost its way.
            if (++reads > 5000000) {
                std::fprintf(stderr, "the program kept polling: %zu steps never taken\n",
                             steps.size());
                const auto &texts = headlessTexts();
                for (size_t i = texts.size() > 8 ? texts.size() - 8 : 0; i < texts.size(); ++i)
                    std::fprintf(stderr, "  drawn: %s\n", texts[i].text.c_str());
                std::abort();
            }
            if (!steps.empty() && steps.front()(kind)) steps.pop_front();
        };
        headlessTexts().clear();
        headlessTones().clear();
    }
    void TearDown() override { headlessOnRead = nullptr; }

    // Pictures told apart by colour and by a pattern of their number.
    static void makePictures()
    {
        for (int p = 1; p <= 53; ++p) {
            SetFillStyle(solidFill, 1 + p % 15);
            Bar(0, 0, 23, 23);
            for (int bit = 0; bit < 6; ++bit)
                PutPixel(2 + 2 * bit, 2, (p >> bit & 1) ? 15 : 0);
            tilePictures[p].assign(ImageSize(0, 0, 23, 23), 0);
            GetImage(0, 0, 23, 23, tilePictures[p].data());
        }
    }

    static void clearBoard()
    {
        for (int c = 1; c <= 14; ++c) {
            for (int r = 1; r <= 14; ++r) {
                cellOf(c, r).value = -1;
                drawPicture(47 + cellOf(c, r).kind, squareRect[c][r].x1, squareRect[c][r].y1);
            }
        }
    }

    static void putTile(int column, int row, int v) { placeBoardTile(column, row, int8_t(v)); }

    // The lowest bag slot that holds v gives its tile.
    static void takeFromBag(int v)
    {
        for (int k = 1; k <= 106; ++k) {
            if (tileBag[k] == v) {
                tileBag[k] = int8_t(-(v + 10));
                gameState.tilesInBag -= 1;
                return;
            }
        }
        ADD_FAILURE() << "no tile " << v << " in the bag";
    }

    // The player's rack becomes exactly these seven values (-1 empty), the
    // old tiles back in the bag and the new ones taken from it.
    static void setRack(int player, std::initializer_list<int> values)
    {
        int saved = gameState.currentPlayer;
        gameState.currentPlayer = uint8_t(player);
        for (int s = 1; s <= 7; ++s) {
            if (players[player].rack[s] >= 0) returnTileToBag(players[player].rack[s]);
            players[player].rack[s] = -1;
            clearRackSlot(s);
        }
        int s = 1;
        for (int v : values) {
            if (v >= 0) {
                takeFromBag(v);
                placeRackTile(s, int8_t(v));
            }
            ++s;
        }
        gameState.currentPlayer = uint8_t(saved);
    }

    // Every tile out of the bag except these.
    static void leaveInBag(std::initializer_list<int> values)
    {
        for (int k = 1; k <= 106; ++k)
            if (tileBag[k] >= 0) tileBag[k] = int8_t(-(tileBag[k] + 10));
        gameState.tilesInBag = 0;
        for (int v : values)
            returnTileToBag(int8_t(v));
    }

    static int bagCount()
    {
        return int(std::count_if(tileBag + 1, tileBag + 107, [](int8_t v) { return v >= 0; }));
    }

    static std::vector<int> rackOf(int player)
    {
        return std::vector<int>(players[player].rack + 1, players[player].rack + 8);
    }

    static std::vector<int> boardValues()
    {
        std::vector<int> values;
        for (int c = 1; c <= 14; ++c)
            for (int r = 1; r <= 14; ++r)
                values.push_back(cellOf(c, r).value);
        return values;
    }

    // The middle of a square as the pointer must stand for a drop on it:
    // the carried tile hangs up and left of the pointer.
    static int dropX(int column) { return squareRect[column][1].x1 + 23; }
    static int dropY(int row) { return squareRect[1][row].y1 + 23; }

    static int slotX(int slot) { return currentSlotRect(slot).x1 + 12; }
    static int slotY(int slot) { return currentSlotRect(slot).y1 + 12; }

    // ---- Texts and sounds ----

    static long textAt(const std::string &text, size_t from = 0)
    {
        const auto &texts = headlessTexts();
        for (size_t i = from; i < texts.size(); ++i)
            if (texts[i].text == text) return long(i);
        return -1;
    }
    // Clicks that started at or after virtual time t.
    static int clicksFrom(uint64_t t)
    {
        const auto &tones = headlessTones();
        return int(std::count_if(tones.begin(), tones.end(), [&](const HeadlessTone &tone) {
            return tone.hz == 2000 && tone.ms == 30 && tone.t >= t;
        }));
    }
    static uint64_t timeOf(const std::string &text)
    {
        long i = textAt(text);
        return i < 0 ? UINT64_MAX : headlessTexts()[size_t(i)].t;
    }
    // The error buzz: 105 to 175 Hz, 40 ms each, one after another.
    static bool buzzed()
    {
        const auto &tones = headlessTones();
        for (size_t i = 0; i + 15 <= tones.size(); ++i) {
            bool all = true;
            for (int k = 0; k < 15 && all; ++k)
                all = tones[i + size_t(k)].hz == 105 + 5 * k && tones[i + size_t(k)].ms == 40;
            if (all) return true;
        }
        return false;
    }

    // ---- The player's acts ----

    // Presses the left button with the pointer at (x, y) at the next button
    // read, and lets go as a person would, a little later.
    void click(int x, int y)
    {
        steps.push_back([this, x, y](ReadKind kind) {
            if (kind != ReadKind::mouseButtons) return false;
            headlessSetPointer(x, y);
            press();
            return true;
        });
        release();
    }
    void press()
    {
        headlessSetButtons(1);
        pressedAt = headlessNowMs();
    }
    // At the first button read 50 ms or more after the press.
    void release()
    {
        steps.push_back([this](ReadKind kind) {
            if (kind != ReadKind::mouseButtons || headlessNowMs() < pressedAt + 50) return false;
            headlessSetButtons(0);
            return true;
        });
    }
    uint64_t pressedAt = 0;
    // Typed once the program has read the key before it.
    void key(uint8_t code)
    {
        steps.push_back([code](ReadKind kind) {
            if (kind != ReadKind::keyboard || !input.keys.empty()) return false;
            headlessPushKey(code);
            return true;
        });
    }
    // Carries the picked-up tile through these pointer places, one frame
    // each, and presses the button at the end of the last frame; then lets
    // go. Starts after the drag's wait for the pick-up click's release.
    void carry(std::vector<std::pair<int, int>> places)
    {
        auto frameEnds = std::make_shared<size_t>(0);
        steps.push_back([this, places, frameEnds](ReadKind kind) {
            if (kind == ReadKind::mouseButtons) {
                if (++*frameEnds == places.size()) {
                    press();
                    return true;
                }
                return false;
            }
            if (kind == ReadKind::mousePosition) {
                const auto &place = places[std::min(*frameEnds, places.size() - 1)];
                headlessSetPointer(place.first, place.second);
            }
            return false;
        });
        release();
    }
    // For a call of dragTileToBoard itself: the pick-up click is over, the
    // tile is dropped with the pointer at (x, y).
    void dropAt(int x, int y)
    {
        release();
        carry({{x, y}});
    }
    // In a turn: the tile of the slot clicked and dropped at (x, y).
    void dragTo(int slot, int x, int y)
    {
        click(slotX(slot), slotY(slot));
        carry({{x, y}});
    }
    // Runs check at the next keyboard read after the last key was read.
    void then(std::function<void()> check)
    {
        steps.push_back([check](ReadKind kind) {
            if (kind != ReadKind::keyboard || !input.keys.empty()) return false;
            check();
            return true;
        });
    }
};
