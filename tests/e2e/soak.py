#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Soak run: seeded games of computer opponents alone, with 2, 3 and 4
players, through korvelin-sim, every game checked by the referee.

Usage: soak.py SIM SOURCE_DIR [GAMES] [JOBS]
Prints games checked, faults and games per second of one core.
"""
import os
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ProcessPoolExecutor

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "referee"))
import referee  # noqa: E402
import simrun  # noqa: E402


def script(players):
    lines = ["expect-text <S>tart  <I>nstructions  <A>bout  <E>xit", "key s",
             "expect-text Enter Names of Players :"]
    for n in range(1, players + 1):
        lines += [f"type COMP{n}", "key Enter"]
    if players < 4:
        lines.append("key Enter")
    # The hall of fame waits for F, the question for N, the title for E.
    lines += ["key f", "key n", "key e", "expect-exit 0"]
    return lines


def start_of(i):
    # A different time of day, and so a different seed, for every game.
    h, rest = divmod(i * 7919 % 8640000, 360000)
    m, rest = divmod(rest, 6000)
    s, cc = divmod(rest, 100)
    return f"2026-03-{1 + i % 28:02d} {h:02d}:{m:02d}:{s:02d}.{cc:02d}"


def one_game(sim, source, i):
    folder = simrun.play_folder(source, tempfile.mkdtemp(prefix="korvelin-soak-"))
    players = 2 + i % 3
    with open(os.path.join(folder, "script.txt"), "w") as f:
        f.write("\n".join(script(players)) + "\n")
    before = os.times()
    r = subprocess.run([sim, "--script", "script.txt", "--record", "record.jsonl",
                        "--start", start_of(i)], cwd=folder, capture_output=True,
                       timeout=300)
    after = os.times()
    cpu = (after.children_user - before.children_user) + (after.children_system - before.children_system)
    faults = []
    if r.returncode != 0:
        faults.append(f"game {i}: exit status {r.returncode}: {r.stderr.decode()[-300:]}")
    ref = referee.Referee(f"game {i}")
    ref.check(referee.events_of(os.path.join(folder, "record.jsonl")))
    faults += ref.faults
    if ref.games != 1:
        faults.append(f"game {i}: {ref.games} games recorded")
    subprocess.run(["rm", "-rf", folder])
    return faults, cpu


def main():
    sim, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    games = int(sys.argv[3]) if len(sys.argv) > 3 else 300
    jobs = int(sys.argv[4]) if len(sys.argv) > 4 else os.cpu_count()
    t0 = time.time()
    faults, cpu = [], 0.0
    # Processes, not threads: the referee is Python and needs a core of its own.
    with ProcessPoolExecutor(max_workers=jobs) as pool:
        for f, c in pool.map(one_game, [sim] * games, [source] * games, range(games),
                             chunksize=8):
            faults += f
            cpu += c
    for f in faults[:50]:
        print(f)
    wall = time.time() - t0
    rate = games / cpu if cpu > 0 else float("inf")
    print(f"soak: {games} games checked, {len(faults)} faults, "
          f"{rate:.1f} games per second of one core, {wall:.1f} s wall")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
