#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The whole road through korvelin-sim: the title, entry of a human and a
computer opponent, an invalid drop and a valid one, QUIT, YES, the final
score, the hall of fame entered and shown, no new game, and Exit.

The first run stops at the human's first turn; the referee's own rule then
picks a valid and an invalid square for a rack tile, and the second run
(the same start, so the same game) plays them."""
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "referee"))
import harness  # noqa: E402
import referee  # noqa: E402
import simrun  # noqa: E402

checks = harness.Checks("whole road")
failures = checks.failures
check = checks.check


def board_at_human_turn(record):
    board = [[-1] * 14 for _ in range(14)]
    for (c, r), v in referee.CENTRE.items():
        board[r - 1][c - 1] = v
    rack = None
    for ev in record:
        if ev["ev"] == "place":
            board = [row[:] for row in ev["board"]]
            board[ev["row"] - 1][ev["col"] - 1] = ev["tile"]
        if ev["ev"] == "turn" and not ev["computer"]:
            rack = ev["rack"]
    return board, rack


def choose(board, rack):
    """(slot, tile, valid square, invalid square): a valid placement on a
    square that brings no new-tile question if there is one."""
    best = None
    for slot, v in enumerate(rack, 1):
        if v < 0:
            continue
        for row in range(1, 15):
            for col in range(1, 15):
                s = referee.score(board, col, row, v)
                if s is None:
                    continue
                operator = referee.kind(col, row) in (1, 2, 3, 4)
                key = (operator, -s)
                if best is None or key < best[0]:
                    best = (key, slot, v, (col, row))
    if best is None:
        return None
    _, slot, v, square = best
    for row in range(1, 15):
        for col in range(1, 15):
            if board[row - 1][col - 1] == -1 and referee.score(board, col, row, v) is None:
                return slot, v, square, (col, row)
    return None


def press(x, y):
    # Held for a person's 200 ms, so that whichever test of a polling pass
    # or the end of a carrying frame looks sees it.
    return [f"move {x} {y}", "down", "wait 200", "up"]


def main():
    sim, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    folder = simrun.play_folder(source)
    simrun.write_low_hall(folder)

    first = simrun.run(sim, folder, simrun.TO_HUMAN_TURN + ["end"], start=simrun.START)
    check(first.status == 123, f"first run ended with {first.status}: {first.stderr}")
    board, rack = board_at_human_turn(first.record)
    check(rack is not None, "no human turn within a minute")
    choice = choose(board, rack) if rack else None
    check(choice is not None, "no tile of the rack fits anywhere")
    if failures:
        return report()
    slot, tile, (vc, vr), (ic, ir) = choice
    sx, sy = simrun.slot_point(1, slot)
    ix, iy = simrun.drop_pointer(ic, ir)
    vx, vy = simrun.drop_pointer(vc, vr)
    road = simrun.TO_HUMAN_TURN + [
        # An invalid drop: the tile flies back to its slot.
        *press(sx, sy), f"move {ix} {iy}", "wait 400", *press(ix, iy),
        "expect-text Invalid Move !",
        "wait 3000",
        # A valid one.
        *press(sx, sy), f"move {vx} {vy}", "wait 400", *press(vx, vy),
        "wait 2000",
        # EXCHANGE TILES is inactive after a placement: X does nothing.
        "key x", "wait 500", "expect-no-text - EXCHANGE TILES -",
        "key q", "expect-text Want to Quit ?", "key y",
        "expect-text Calculating",
        "expect-text ALICE Just Entered",
        "expect-text ***   Hall Of Fame   ***",
        "key f",
        "expect-text Want A New Game ?", "key n",
        "expect-text <S>tart  <I>nstructions  <A>bout  <E>xit", "key e",
        "expect-exit 0",
    ]
    second = simrun.run(sim, folder, road, start=simrun.START)
    check(second.status == 0, f"the road ended with {second.status}: {second.stderr[-500:]}")
    check("Good bye ..." in second.stdout, "no Good bye on the console")
    places = second.events("place")
    human = [p for p in places if p["player"] == 1]
    check(len(human) == 1 and (human[0]["col"], human[0]["row"]) == (vc, vr),
          f"the human's placement is not the valid drop: {human}")
    # The invalid drop sounds the error buzz: 15 rising tones of 40 ms.
    buzz = [(100 + 5 * i, 40) for i in range(1, 16)]
    tones = second.tones()
    check(any(tones[i:i + 15] == buzz for i in range(len(tones))), "no error buzz")
    halls = second.events("hall")
    check(len(halls) == 1 and halls[0]["name"] == "ALICE", f"hall events {halls}")
    final = second.events("final")
    check(len(final) == 1, "no final score")
    if final and halls:
        check(halls[0]["score"] == final[0]["scores"][0], "the hall entry is not the final score")
    ends = second.events("end")
    check([e["why"] for e in ends] == ["quit"], f"end events {ends}")
    with open(os.path.join(folder, "HALL2.SCR"), "rb") as f:
        data = f.read()
    lines = data.split(b"\r\n")
    check(data.count(b"\r\n") == 36 and lines[0] == b"ALICE", f"HALL2.SCR is {lines[:3]}")
    ref = referee.Referee("whole road")
    ref.check(list(enumerate(second.record, 1)))
    failures.extend(ref.faults)
    return report()


def report():
    return checks.report()


if __name__ == "__main__":
    sys.exit(main())
