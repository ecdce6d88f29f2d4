// SPDX-License-Identifier: GPL-3.0-or-later
// The game record: one JSON line for each event of a game, written from the
// global records as they stand, so that a referee outside the program can
// check every move. Each line is flushed at once: a run that is stopped
// still leaves a record that is whole up to its last event.
#include "game/record.h"

#include "game/hall.h"
#include "game/state.h"
#include "platform/json.h"
#include "platform/system.h"

#include <cstdio>

namespace
{

// Turns the moments of a game into two separate outputs: JSON lines in recordFile, and typed
// events handed to gameEventHappened. The file side assembles ready-made JSON fragments and sends
// them through writeEvent; the platform side fills a GameEvent through describedEvent. Each side
// has its own test, recording() or gameEventsWanted(), so either can run without the other. Both
// read players, board and gameState at the moment of the call, so a caller that calls too early or
// too late reports the wrong state.
std::string number(int value)
{
    return std::to_string(value);
}

// Gives seven numbers whatever the rack holds, since an emptied slot is written as its -1: a rack
// with only a 5 in slot 1 becomes [5,-1,-1,-1,-1,-1,-1]. A tile's place in the list is therefore
// its slot less one.
std::string rackList(const Player &player)
{
    std::string out = "[";
    for (int slot = 1; slot <= 7; ++slot) {
        if (slot > 1) out += ",";
        out += number(player.rack[slot]);
    }
    return out + "]";
}

// Row 1 first, column 1 first in each row.
std::string boardRows()
{
    std::string out = "[";
    for (int row = 1; row <= 14; ++row) {
        out += row > 1 ? ",[" : "[";
        for (int column = 1; column <= 14; ++column) {
            if (column > 1) out += ",";
            // The array is indexed column first while the output runs row first, so the two
            // subscripts must not be swapped. On a newly laid board the centre tile 3 at column 7,
            // row 8 comes out as the seventh number of the eighth list.
            out += number(board[column][row].value);
        }
        out += "]";
    }
    return out + "]";
}

std::string playerField()
{
    return "\"player\":" + number(gameState.currentPlayer);
}

// The record's lines are made only when a file takes them.
bool recording()
{
    return recordFile != nullptr;
}

// The fields come as finished JSON members without a leading comma, and neither argument is
// escaped here, so free text must have passed through jsonText first. Event "end" with
// "why":"quit" gives {"ev":"end","why":"quit"}.
void writeEvent(const std::string &event, const std::string &fields)
{
    if (!recording()) return;
    std::string line = "{\"ev\":\"" + event + "\"" + (fields.empty() ? "" : ",") + fields + "}";
    std::fprintf(recordFile, "%s\n", line.c_str());
    std::fflush(recordFile);
}

// Every event says where the game stands: each player's name and score, and
// the rack of the event's player.
GameEvent describedEvent(GameEventKind kind, int player)
{
    GameEvent event;
    event.kind = kind;
    event.player = player;
    for (int p = 1; p <= gameState.playerCount; ++p) {
        event.names.push_back(players[p].name);
        event.scores.push_back(players[p].score);
    }
    // Player 0 stands for an event that belongs to no single player; name, score and rack then
    // keep the defaults of GameEvent. The lists above are filled from player 1, so player p is at
    // index p - 1.
    if (player > 0) {
        event.name = players[player].name;
        event.score = players[player].score;
        for (int slot = 1; slot <= 7; ++slot)
            event.rack.push_back(players[player].rack[slot]);
    }
    return event;
}

// The platform hears of the moments that decide who may act, after the
// record's line of the same moment.
void tellPlatform(GameEventKind kind, int player = 0, bool computer = false, int entered = 0)
{
    if (!gameEventsWanted()) return;
    GameEvent event = describedEvent(kind, player);
    event.computer = computer;
    event.players = entered;
    gameEventHappened(event);
}

// A tile of the current player's turn.
void tellTile(GameEventKind kind, int tile, int column = 0, int row = 0, int points = 0)
{
    if (!gameEventsWanted()) return;
    GameEvent event = describedEvent(kind, gameState.currentPlayer);
    event.tile = tile;
    event.column = column;
    event.row = row;
    event.points = points;
    gameEventHappened(event);
}

} // namespace

std::FILE *startRecord(const std::string &path)
{
    // Mode "w" empties a file already at this path. A failed open leaves recordFile null, which is
    // just what recording() tests.
    recordFile = std::fopen(path.c_str(), "w");
    return recordFile;
}

void recordGame()
{
    if (recording()) {
        std::string names = "[";
        for (int p = 1; p <= gameState.playerCount; ++p) {
            if (p > 1) names += ",";
            names += jsonText(players[p].name);
        }
        writeEvent("game", "\"players\":" + names + "]");
    }
    // Outside the test above, because the platform may be listening when no file is open.
    tellPlatform(GameEventKind::playersEntered, 0, false, gameState.playerCount);
}

void recordDeal(int player)
{
    if (!recording()) return;
    // The player is written from the argument, not by playerField, since the rack dealt need not
    // be the current player's. The bag count already lacks the drawn tiles: seven draws from a
    // full 106 leave 99.
    writeEvent("deal", "\"player\":" + number(player) + ",\"rack\":" + rackList(players[player]) +
                           ",\"bag\":" + number(gameState.tilesInBag));
}

void recordTurn()
{
    const Player &player = currentPlayerRecord();
    // Worked out before either test because both the line and the event carry it.
    const bool computer = isComputerName(player.name);
    if (recording())
        writeEvent("turn", playerField() + ",\"computer\":" + (computer ? "true" : "false") +
                               ",\"rack\":" + rackList(player) +
                               ",\"score\":" + number(player.score));
    tellPlatform(GameEventKind::turnBegan, gameState.currentPlayer, computer);
}

// Writes to the file only; the platform learns of the same placement from tellPlaced, after the
// points are counted.
void recordPlace(int slot, int tile, int column, int row)
{
    if (!recording()) return;
    writeEvent("place", playerField() + ",\"slot\":" + number(slot) + ",\"tile\":" + number(tile) +
                            ",\"col\":" + number(column) + ",\"row\":" + number(row) +
                            ",\"rack\":" + rackList(currentPlayerRecord()) +
                            ",\"board\":" + boardRows());
}

void recordNewTile(int slot, int tile)
{
    if (recording())
        writeEvent("newtile",
                   playerField() + ",\"slot\":" + number(slot) + ",\"tile\":" + number(tile));
    tellTile(GameEventKind::newTileTaken, tile);
}

void recordGiveBack(int slot, int tile, const char *why)
{
    if (!recording()) return;
    writeEvent("giveback", playerField() + ",\"slot\":" + number(slot) +
                               ",\"tile\":" + number(tile) + ",\"why\":" + jsonText(why));
}

void recordTurnEnd()
{
    if (recording()) {
        const Player &player = currentPlayerRecord();
        writeEvent("turnend", playerField() + ",\"rack\":" + rackList(player) +
                                  ",\"score\":" + number(player.score) +
                                  ",\"bag\":" + number(gameState.tilesInBag));
    }
    tellPlatform(GameEventKind::turnEnded, gameState.currentPlayer);
}

void recordFinal()
{
    if (recording()) {
        // Both lists grow in step, so the same index means the same player in each; their closing
        // brackets are added when the line is written.
        std::string scores = "[", racks = "[";
        for (int p = 1; p <= gameState.playerCount; ++p) {
            if (p > 1) {
                scores += ",";
                racks += ",";
            }
            scores += number(players[p].score);
            racks += rackList(players[p]);
        }
        writeEvent("final", "\"scores\":" + scores + "],\"racks\":" + racks + "]");
    }
    tellPlatform(GameEventKind::gameScored);
}

void recordHall(int playerCount, const std::string &name, int score)
{
    if (!recording()) return;
    writeEvent("hall", "\"players\":" + number(playerCount) + ",\"name\":" + jsonText(name) +
                           ",\"score\":" + number(score));
}

void recordEnd(const char *why)
{
    if (recording()) writeEvent("end", "\"why\":" + jsonText(why));
    // The reason stays in the record; the event carries only its kind, the names and the scores.
    tellPlatform(GameEventKind::gameEnded);
}

void tellPlaced(int tile, int column, int row, int points)
{
    tellTile(GameEventKind::tilePlaced, tile, column, row, points);
}

void tellBonus()
{
    // No tile belongs to this event, so -1 is passed, the value an empty slot has.
    tellTile(GameEventKind::bonusWon, -1);
}

// describedEvent copies the rack during this call, so the tile must be gone from it by then.
void tellGivenBack(int tile)
{
    tellTile(GameEventKind::tileGivenBack, tile);
}

void tellPassed()
{
    tellTile(GameEventKind::turnPassed, -1);
}

void tellHallShown(int playerCount, const HallEntry entries[13])
{
    if (!gameEventsWanted()) return;
    // Built by hand rather than by describedEvent, whose names and scores would be those of the
    // game's players instead of the table's. Entry 0 is unused, so entry i lands at index i - 1.
    GameEvent event;
    event.kind = GameEventKind::hallShown;
    event.players = playerCount;
    for (int i = 1; i <= hallTableSize; ++i) {
        event.names.push_back(entries[i].name);
        event.scores.push_back(entries[i].score);
    }
    gameEventHappened(event);
}
