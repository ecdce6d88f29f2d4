#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""An independent referee of recorded games.

Reads the game record that korvelin-sim writes (--record FILE, JSON lines)
and checks every event against the rules of the game as written down here,
from the rules themselves; it shares no code with the program.

Usage: referee.py RECORD [RECORD ...]; exit status 0 when every game is
sound, 1 with one line per fault otherwise.
"""
import json
import sys
from collections import Counter

LAYOUT = [
    "6.....66.....6",
    ".5..4....4..5.",
    "..5..2..2..5..",
    "...5..13..5...",
    ".4..5.31.5..4.",
    "..2........2..",
    "6..31....31..6",
    "6..13....13..6",
    "..2........2..",
    ".4..5.13.5..4.",
    "...5..31..5...",
    "..5..2..2..5..",
    ".5..4....4..5.",
    "6.....66.....6",
]
BIG = [24, 25, 27, 28, 30, 32, 35, 36, 40, 42, 45, 48, 49, 50, 54, 56, 60,
       63, 64, 70, 72, 80, 81, 90]
FULL_BAG = Counter([0] + [v for v in range(1, 11) for _ in range(7)]
                   + list(range(11, 22)) + BIG)
CENTRE = {(7, 7): 1, (8, 7): 2, (7, 8): 3, (8, 8): 4}


def kind(col, row):
    ch = LAYOUT[row - 1][col - 1]
    return 0 if ch == "." else int(ch)


def fits(kind_, value, near, far):
    add = value == near + far
    sub = value == abs(near - far)
    mul = value == near * far
    div = value != 0 and near != 0 and far != 0 and (
        near == value * far or far == value * near)
    return {0: add or sub or mul or div, 1: add, 2: sub, 3: mul, 4: div,
            5: add or sub or mul or div, 6: add or sub or mul or div}[kind_]


def score(board, col, row, value):
    """The score of value on (col, row) of board[row-1][col-1], or None."""
    if board[row - 1][col - 1] != -1:
        return None
    k = kind(col, row)
    lines = 0
    for dc, dr in ((1, 0), (-1, 0), (0, -1), (0, 1)):
        c1, r1, c2, r2 = col + dc, row + dr, col + 2 * dc, row + 2 * dr
        if not (1 <= c2 <= 14 and 1 <= r2 <= 14):
            continue
        near, far = board[r1 - 1][c1 - 1], board[r2 - 1][c2 - 1]
        if near == -1 or far == -1:
            continue
        if fits(k, value, near, far):
            lines += 1
    if lines == 0:
        return None
    return value * lines * (2 if k == 5 else 3 if k == 6 else 1)


def best_score(board, rack):
    best = -1
    for v in rack:
        if v < 0:
            continue
        for row in range(1, 15):
            for col in range(1, 15):
                s = score(board, col, row, v)
                if s is not None and s > best:
                    best = s
    return best


class Game:
    def __init__(self, names):
        self.names = names
        self.n = len(names)
        self.board = [[-1] * 14 for _ in range(14)]
        for (c, r), v in CENTRE.items():
            self.board[r - 1][c - 1] = v
        self.racks = {p: [-1] * 7 for p in range(1, self.n + 1)}
        self.scores = {p: 0 for p in range(1, self.n + 1)}
        self.bag = Counter(FULL_BAG)
        self.bag_count = 106


class Referee:
    def __init__(self, name):
        self.name = name
        self.faults = []
        self.game = None
        self.games = 0

    def fault(self, line, text):
        self.faults.append(f"{self.name}:{line}: {text}")

    def conservation(self, line):
        g = self.game
        on_board = Counter(v for row in g.board for v in row if v >= 0)
        on_racks = Counter(v for p in g.racks for v in g.racks[p] if v >= 0)
        total = on_board + on_racks + g.bag
        expected = FULL_BAG + Counter(CENTRE.values())
        if total != expected or sum(total.values()) != 110:
            self.fault(line, "the 110 tiles are not all somewhere")
        if sum(g.bag.values()) != g.bag_count:
            self.fault(line, f"bag count {g.bag_count} but {sum(g.bag.values())} tiles in it")

    def take_from_bag(self, line, tiles):
        g = self.game
        for v in tiles:
            if g.bag[v] <= 0:
                self.fault(line, f"tile {v} drawn but not in the bag")
            else:
                g.bag[v] -= 1
                if g.bag[v] == 0:
                    del g.bag[v]
        g.bag_count -= len(tiles)

    def check(self, events):
        turn = None
        for line, ev in events:
            kind_ = ev.get("ev")
            g = self.game
            if turn is not None and kind_ != "newtile":
                self.settle_bonus(turn, turn["player"])
            if kind_ == "game":
                self.game = Game(ev["players"])
                self.games += 1
                continue
            if g is None:
                self.fault(line, f"event {kind_} before a game")
                continue
            if kind_ == "deal":
                p = ev["player"]
                drawn = [v for v in ev["rack"] if v >= 0]
                self.take_from_bag(line, drawn)
                g.racks[p] = list(ev["rack"])
                if ev["bag"] != g.bag_count:
                    self.fault(line, f"deal leaves bag {ev['bag']}, expected {g.bag_count}")
                self.conservation(line)
            elif kind_ == "turn":
                p = ev["player"]
                if ev["rack"] != g.racks[p]:
                    self.fault(line, f"player {p}'s rack is {ev['rack']}, expected {g.racks[p]}")
                if ev["score"] != g.scores[p]:
                    self.fault(line, f"player {p}'s score is {ev['score']}, expected {g.scores[p]}")
                turn = {"player": p, "computer": ev["computer"], "count": 0,
                        "placed": 0, "changed": False, "pending_bonus": False}
            elif kind_ == "place":
                p = ev["player"]
                if turn is None or turn["player"] != p:
                    self.fault(line, "a placement outside the player's turn")
                    continue
                if ev["board"] != g.board:
                    self.fault(line, "the board before the placement is not the board as it stood")
                if ev["rack"] != g.racks[p]:
                    self.fault(line, "the rack before the placement is not the rack as it stood")
                slot, tile, col, row = ev["slot"], ev["tile"], ev["col"], ev["row"]
                if g.racks[p][slot - 1] != tile:
                    self.fault(line, f"slot {slot} does not hold {tile}")
                s = score(g.board, col, row, tile)
                if s is None:
                    self.fault(line, f"{tile} does not fit on ({col}, {row})")
                    s = 0
                if turn["computer"]:
                    best = best_score(g.board, g.racks[p])
                    if s != best:
                        self.fault(line, f"the computer scored {s} where {best} was possible")
                g.board[row - 1][col - 1] = tile
                g.racks[p][slot - 1] = -1
                g.scores[p] += s
                turn["placed"] += 1
                turn["count"] += 1
                turn["last_square"] = (col, row)
                turn["last_slot"] = slot
                if turn["computer"]:
                    if turn["count"] == 7:
                        g.scores[p] += 50
                        turn["count"] = 0
                else:
                    # A human's new tile comes before the bonus check; the
                    # bonus is settled at the next event.
                    turn["pending_bonus"] = True
            elif kind_ == "newtile":
                p = ev["player"]
                if turn is None or "last_square" not in turn:
                    self.fault(line, "a new tile without a placement")
                    continue
                col, row = turn["last_square"]
                if kind(col, row) not in (1, 2, 3, 4):
                    self.fault(line, f"a new tile after ({col}, {row}), not an operator square")
                if ev["slot"] != turn["last_slot"]:
                    self.fault(line, "the new tile is not in the slot just emptied")
                if g.bag_count == 0:
                    self.fault(line, "a new tile from an empty bag")
                self.take_from_bag(line, [ev["tile"]])
                g.racks[p][ev["slot"] - 1] = ev["tile"]
                turn["count"] = 0
                turn["pending_bonus"] = False
            elif kind_ == "giveback":
                p = ev["player"]
                slot, tile = ev["slot"], ev["tile"]
                if g.racks[p][slot - 1] != tile:
                    self.fault(line, f"slot {slot} does not hold {tile} to give back")
                if ev["why"] == "change":
                    if not turn["computer"]:
                        self.fault(line, "a human changed all tiles")
                    if turn["placed"] > 0:
                        self.fault(line, "a change of all tiles after a placement")
                    if not turn["changed"]:
                        turn["changed"] = True
                        if best_score(g.board, g.racks[p]) >= 0:
                            self.fault(line, "a change of all tiles although a tile fitted")
                g.racks[p][slot - 1] = -1
                g.bag[tile] += 1
                g.bag_count += 1
            elif kind_ == "turnend":
                p = ev["player"]
                before = [v for v in g.racks[p]]
                after = ev["rack"]
                drawn = []
                for i in range(7):
                    if before[i] >= 0 and after[i] != before[i]:
                        self.fault(line, f"slot {i + 1} changed at the refill")
                    if before[i] < 0 and after[i] >= 0:
                        drawn.append(after[i])
                self.take_from_bag(line, drawn)
                g.racks[p] = list(after)
                if ev["bag"] != g.bag_count:
                    self.fault(line, f"bag {ev['bag']} after the turn, expected {g.bag_count}")
                if ev["score"] != g.scores[p]:
                    self.fault(line, f"player {p} ends the turn with {ev['score']}, expected {g.scores[p]}")
                self.conservation(line)
                turn = None
            elif kind_ == "final":
                for p in range(1, g.n + 1):
                    rack = ev["racks"][p - 1]
                    if rack != g.racks[p]:
                        self.fault(line, f"player {p}'s final rack is not the rack as it stood")
                    penalty = sum(v for v in g.racks[p] if v >= 0)
                    if ev["scores"][p - 1] != g.scores[p] - penalty:
                        self.fault(line, f"player {p}'s final score {ev['scores'][p - 1]}, "
                                         f"expected {g.scores[p] - penalty}")
                    g.scores[p] -= penalty
                self.conservation(line)
            elif kind_ in ("hall", "end"):
                pass
            else:
                self.fault(line, f"unknown event {kind_}")

    def settle_bonus(self, turn, p):
        if turn is not None and turn.get("pending_bonus"):
            turn["pending_bonus"] = False
            if turn["count"] == 7:
                self.game.scores[p] += 50
                turn["count"] = 0


def events_of(path):
    out = []
    with open(path) as f:
        for n, text in enumerate(f, 1):
            text = text.strip()
            if text:
                out.append((n, json.loads(text)))
    return out


def main(paths):
    faults = []
    games = 0
    for path in paths:
        r = Referee(path)
        r.check(events_of(path))
        faults += r.faults
        games += r.games
    for f in faults:
        print(f)
    print(f"referee: {games} games, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
