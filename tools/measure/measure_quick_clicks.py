#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""How many clicks on the quit question's answers the real window loses.

The real game runs in its window on a private Xvfb server with two human
players. QUIT is asked for by its key; once the question shows, the
pointer is put on the answer and, after a pause, clicked with xdotool:
press and release back to back, or held 50 ms. A click counts as taken
when the game answers it within three seconds (NO: the question's words
go; YES: the hall of fame shows), and as lost otherwise; a lost one is
then answered by its key so that the next trial can begin. The machine's
one-minute load is printed beside each kind of click.

Usage: measure_quick_clicks.py KORVELIN_SIM SOURCE_DIR KORVELIN [TRIALS]"""
import os
import shutil
import subprocess
import sys
import time

source = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else "."
sys.path.insert(0, os.path.join(source, "tests", "e2e"))
import simrun  # noqa: E402
import xwindow as xw  # noqa: E402

QUESTION_LINES = (193, 382, 380, 428)
HALL_HEADER = (28, 55, 360, 117)
TITLE = "<S>tart  <I>nstructions  <A>bout  <E>xit"
KINDS = [  # answer button, pause after the question shows (s), hold (s)
    ("NO", 8, 0.35, 0.05),
    ("NO", 8, 1.5, 0.0),
    ("NO", 8, 1.5, 0.05),
    ("YES", 7, 1.5, 0.0),
]


def twin_shots(sim, folder):
    script = [f"expect-text {TITLE}", "key s", "expect-text Enter Names of Players :",
              "type alice", "key Enter", "type bob", "key Enter", "key Enter",
              "expect-text ALICE", "wait 3000",
              "key q", "expect-text Want to Quit ?", "wait 1000", "shot quit.png",
              "key y", "expect-text Click On", "wait 500", "shot hall.png",
              "key f", "expect-text Want A New Game ?", "wait 1000", "shot newgame.png",
              "key y", "expect-text Same Players ?", "wait 1000", "shot same.png", "end"]
    run = simrun.run(sim, folder, script, start=simrun.START)
    if run.status != 123:
        sys.exit(f"the twin's run gave {run.status}: {run.stderr}")
    return {n: xw.read_png(os.path.join(folder, n + ".png"))[2]
            for n in ("quit", "hall", "newgame", "same")}


def shows(expected, box):
    want = xw.region(expected, *box)
    return lambda p: p is not None and xw.region(p, *box) == want


def wait(w, test, timeout):
    return xw.wait_for(w, test, timeout, pause=0.02)[1]


def load():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    sim, real = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[3])
    trials = int(sys.argv[4]) if len(sys.argv) > 4 else 10
    work = xw.scratch_folder()
    try:
        measure(sim, real, trials, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def measure(sim, real, trials, work):
    os.makedirs(os.path.join(work, "twin"))
    os.makedirs(os.path.join(work, "real"))
    twin = simrun.play_folder(source, os.path.join(work, "twin"))
    shots = twin_shots(sim, twin)
    question = shows(shots["quit"], QUESTION_LINES)
    hall = shows(shots["hall"], HALL_HEADER)
    new_game = shows(shots["newgame"], QUESTION_LINES)
    same = shows(shots["same"], QUESTION_LINES)
    folder = simrun.play_folder(source, os.path.join(work, "real"))
    server = xw.Server()
    game = subprocess.Popen([real], cwd=folder, env=dict(os.environ, SDL_AUDIODRIVER="dummy"),
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        wid = xw.find_window(game)
        w = xw.Window(wid)
        time.sleep(2)
        w.focus()
        w.key("s")
        time.sleep(1)
        w.enter_names(("alice", "bob"))
        time.sleep(4)
        for name, button, pause, hold in KINDS:
            lost, loads = 0, []
            for _ in range(trials):
                # The first key of a new game may come before its turn reads
                # the keyboard: it is given again until the question shows.
                for _ in range(10):
                    w.key("q")
                    if wait(w, question, 2):
                        break
                else:
                    sys.exit("the quit question never showed")
                time.sleep(pause)
                loads.append(load())
                x, y = w.screen_point(*simrun.button_point(button))
                if hold == 0:
                    xw.run("xdotool", "mousemove", "--window", w.id, str(x), str(y), "click", "1")
                else:
                    xw.run("xdotool", "mousemove", "--window", w.id, str(x), str(y))
                    xw.run("xdotool", "mousedown", "1")
                    time.sleep(hold)
                    xw.run("xdotool", "mouseup", "1")
                if name == "NO":
                    taken = wait(w, lambda p: not question(p), 3)
                    if not taken:
                        w.key("n")
                        wait(w, lambda p: not question(p), 5)
                else:
                    taken = wait(w, hall, 3)
                    if not taken:
                        w.key("y")
                        wait(w, hall, 10)
                    # Back to a game of the same players.
                    time.sleep(0.5)
                    w.key("f")
                    wait(w, new_game, 10)
                    w.key("y")
                    wait(w, same, 10)
                    w.key("y")
                    time.sleep(4)
                lost += 0 if taken else 1
                time.sleep(0.5)
            hold_text = "back to back" if hold == 0 else f"{int(hold * 1000)} ms hold"
            print(f"{name}, {pause} s after the question shows, {hold_text}: "
                  f"{lost} of {trials} lost; load {min(loads):.1f} to {max(loads):.1f}",
                  flush=True)
    finally:
        game.kill()
        game.wait()
        server.stop()


if __name__ == "__main__":
    main()
