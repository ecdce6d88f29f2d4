#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Random play on the whole program through korvelin-sim.

Long random scripts (keys of every kind, typed names, clicks, held buttons,
drags from the rack to the board, waits) are played in fresh play folders,
and every run is checked: no crash or sanitizer report, no hang, only the
exit statuses of a healthy run (0 after Exit, 123, 124), a record the
referee finds sound, and data files that are still well formed.

The script is written before the run starts, so the generator keeps its own
guess of the screen the program shows and leans its input towards real
games: S at the title, names at the player entry, then a mix of commands
and drags, with the odd quit, hall of fame and question answered. A guess
can go wrong; the mix holds the keys of every screen so that play finds its
way back.

One thing the generator must respect: a line of the script waits for the
program to read its kind of input. The title, About, Instructions and player
entry read only the keyboard, and a carried tile only the mouse; a mouse line
given on a keyboard screen (or a key given while a tile is carried) would
hold up the rest of the script. So mouse lines are only given while the
game screen is believed to be up, and every mouse action ends with a press
on a neutral place, which drops a tile that a click may have picked up.

Random drops seldom fit, so a few times in each start of the program the
generator plays what it has written so far in a copy of the folder (the
same start time and lines give the same game) and reads the record: when a
human player is on the move, it carries tiles of that rack to squares where
they fit.

Usage: random_play.py [--sim PATH] [--source DIR] [--runs N] [--hours H]
                      [--seed S] [--jobs J] [--chunk SECONDS] [--probes N]
                      [--timeout SECONDS] [--keep DIR] [--verbose]
Prints one line per fault and a summary; exit status 1 when a fault was found.
"""
import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time
from collections import Counter
from concurrent.futures import ThreadPoolExecutor

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "referee"))
import referee  # noqa: E402

# Texts the program draws, by the screen or event they show.
SCREENS = [
    ("title", "<S>tart  <I>nstructions  <A>bout  <E>xit"),
    ("about", "K O R V E L I N"),
    ("instructions", "<N>ext Page   <P>revious Page   <E>xit          page:1/11"),
    ("instructions page 11", "<N>ext Page   <P>revious Page   <E>xit          page:11/11"),
    ("player entry", "Enter Names of Players :"),
    ("too few players", " At Least 2 Players Are Required ..."),
    ("game screen", "** MESSAGE BOX **"),
    ("computer solo", "COMPUTER SOLO"),
    ("tiles left board", "** BOARD OF TILES LEFT **"),
    ("options box", "**  OPTIONS BOX  **"),
    ("hall of fame", "***   Hall Of Fame   ***"),
    ("exchange", "- EXCHANGE TILES -"),
    ("invalid move", "Invalid Move !"),
    ("new tile question", "Want A New Tile ?"),
    ("computer new tile", "I Want a New Tile !"),
    ("hint question", "Confirm Hint Request ?"),
    ("hint used", "HINT USED"),
    ("no hint", "None of Your"),
    ("computer pass", "I Pass ..."),
    ("computer change", "Changing"),
    ("quit question", "Want to Quit ?"),
    ("terminated", "Terminating Game"),
    ("final score", "Calculating"),
    ("new game question", "Want A New Game ?"),
    ("same players question", "Same Players ?"),
]
ENTERED = " Just Entered"
GOODBYE = "Good bye ..."
SCREEN_ORDER = [name for name, _ in SCREENS] + ["hall entry", "good bye"]

HEALTHY = {0, 123, 124}
FILE_FAILURES = {100, 101, 104, 105, 106}
SANITIZER_MARKS = ("AddressSanitizer", "UndefinedBehaviorSanitizer", "LeakSanitizer",
                   "runtime error:", "ERROR: ")

# ---- Places on the screen --------------------------------------------------

BUTTON_RECTS = {1: (13, 386, 64, 416), 2: (73, 386, 124, 416), 3: (133, 386, 184, 416),
                4: (13, 426, 64, 456), 5: (73, 426, 124, 456), 6: (133, 426, 184, 456),
                7: (223, 430, 263, 450), 8: (306, 430, 346, 450),
                13: (392, 425, 440, 450), 14: (449, 425, 497, 450),
                15: (506, 425, 554, 450), 16: (563, 425, 611, 450)}
for _p in range(1, 5):
    BUTTON_RECTS[8 + _p] = (573, 25 + 94 * (_p - 1), 609, 53 + 94 * (_p - 1))
# Nothing answers a press here, and a carried tile dropped here flies back.
NEUTRAL = (380, 470)


def slot_rect(player, slot):
    x1, y1 = 396 + 32 * (slot - 1), 59 + 94 * (player - 1)
    return x1, y1, x1 + 23, y1 + 23


def square_rect(col, row):
    x1, y1 = 20 + 25 * (col - 1), 20 + 25 * (row - 1)
    return x1, y1, x1 + 23, y1 + 23


def clamp_point(x, y):
    return max(0, min(639, x)), max(0, min(479, y))


# ---- The script generator ---------------------------------------------------

HUMAN_NAMES = ["alice", "Bob", "carol", "DAVE", "eve", "x", "  blanks  ", "ten chars!",
               "elevenchars", "a b c", "Zed", "q", "hall", "options", "computer"]
COMP_NAMES = ["comp1", "COMP2", "Comp 3", "COMPUTER", "  computer", "compx", "COMP",
              "comp ten c"]
EXTENDED = ["Up", "Down", "Left", "Right", "Home", "End", "PgUp", "PgDn", "Ins", "Del"] + \
    [f"F{i}" for i in range(1, 13)]
SPECIAL = ["Enter", "Esc", "Backspace", "Tab", "Space"]


class Script:
    """The lines of one run's script and the generator's guess of the screen."""

    def __init__(self, rng):
        self.rng = rng
        self.lines = []
        self.ms = 0           # the least virtual time the lines take
        self.pace = 100
        self.guided = 0       # tiles carried to squares where they fit

    def add(self, line, ms=None):
        self.lines.append(line)
        self.ms += self.pace if ms is None else ms

    def key(self, k):
        self.add(f"key {k}")

    def type(self, text):
        if text:
            self.lines.append(f"type {text}")
            self.ms += self.pace * len(text)

    def wait(self, ms):
        self.add(f"wait {ms}", max(ms, self.pace))

    def press(self, x, y, buttons="left", hold=200):
        """A person's press: down, held, up. Whichever test of a polling pass
        or the end of a carrying frame looks sees it."""
        x, y = clamp_point(x, y)
        self.add(f"move {x} {y}")
        self.add("down" if buttons == "left" else f"down {buttons}")
        self.wait(hold)
        self.add("up")

    def neutral(self):
        self.press(*NEUTRAL)


def raw_code(rng):
    """A raw key code. A 0 starts an extended key, and the program then waits
    for its second code: the second always follows, as on a keyboard."""
    code = rng.randrange(256)
    if code == 0:
        return f"code 0\nkey code {rng.randrange(256)}"
    return f"code {code}"


def letter(rng, c):
    return c if rng.random() < 0.5 else c.lower()


def random_name(rng):
    r = rng.random()
    if r < 0.45:
        return rng.choice(HUMAN_NAMES)
    if r < 0.85:
        return rng.choice(COMP_NAMES)
    # Any printable characters.
    return "".join(chr(rng.randrange(32, 127)) for _ in range(rng.randrange(1, 12)))


def gen_names(s):
    """The player entry. Returns (players, solo) as the generator expects
    them, players 0 when fewer than two names go in."""
    rng = s.rng
    r = rng.random()
    count = 0 if r < 0.03 else 1 if r < 0.06 else rng.choice([2, 2, 2, 3, 3, 4])
    solo_wanted = rng.random() < 0.35
    names = []
    for n in range(count):
        if solo_wanted or (n > 0 and rng.random() < 0.6):
            name = rng.choice(COMP_NAMES)
        elif n == 0 and rng.random() < 0.9:
            name = rng.choice(HUMAN_NAMES)
        else:
            name = random_name(rng)
        if rng.random() < 0.12:
            # Editing keys and raw codes inside a name.
            s.type(name[:3])
            for _ in range(rng.randrange(1, 4)):
                r2 = rng.random()
                if r2 < 0.3:
                    s.key("Backspace")
                elif r2 < 0.45:
                    s.key(rng.choice(EXTENDED))
                elif r2 < 0.85:
                    # Ctrl+Enter gives 10, Ctrl+Z 26.
                    s.key(f"code {rng.choice([1, 9, 10, 10, 10, 26, 27, 127, 128, 200, 255])}")
                else:
                    s.key(rng.choice(["Tab", "Esc", "Space"]))
            name = name[3:]
        s.type(name[:10])
        names.append(name[:10])
        # Ten characters end the name without Enter.
        if len(name) < 10:
            s.key("Enter")
    if count < 4:
        s.key("Enter")
    if count < 2:
        return 0, False
    solo = all(n.strip().upper().startswith("COMP") for n in names)
    return count, solo


def gen_title(s):
    """At the title: mostly Start; sometimes About, the instructions, Escape,
    a stray key, or Exit. Returns the letter that left the title.

    These screens sound a tone of 300 ms for a key they do not offer, and an
    extended key gives two codes; a key typed during the tone would wait in
    the buffer and be flushed by the next screen. So a person waits for the
    tones to end before the next key."""
    rng = s.rng

    def key(k):
        s.key(k)
        s.wait(700)

    while True:
        r = rng.random()
        if r < 0.75:
            key(letter(rng, "S"))
            return "S"
        if r < 0.84:
            key(letter(rng, "I"))
            if rng.random() < 0.3:
                # Every page and one more N on the last.
                for _ in range(11):
                    key(rng.choice(["n", "N", "Esc"]))
            for _ in range(rng.choice([1, 5, 12, 25])):
                key(rng.choice(["n", "N", "n", "p", "P", "Down", "Esc", "x", "F1", "code 0\nkey x"]))
            key(letter(rng, "E"))
        elif r < 0.90:
            key(letter(rng, "A"))
            for _ in range(rng.randrange(0, 3)):
                key(rng.choice(["s", "Up", "Enter", "code 200"]))
            key(rng.choice(["e", "E", "Esc"]))
        elif r < 0.95:
            key(rng.choice(["Esc", "x", "F5", "Enter", "code 0\nkey 3", "code 255", "Space"]))
        elif r < 0.97:
            key(letter(rng, "E"))
            return "E"


def gen_question(s, yes_share=0.5):
    """An answer to a yes/no question, by key or by click (mouse clicks only
    while the game screen is up, which it is for every question)."""
    rng = s.rng
    yes = rng.random() < yes_share
    if rng.random() < 0.3:
        x1, y1, x2, y2 = BUTTON_RECTS[7 if yes else 8]
        s.add(f"click {rng.randrange(x1, x2)} {rng.randrange(y1, y2)}")
    else:
        s.key(letter(rng, "Y" if yes else "N"))
    return yes


def gen_drag(s, players):
    """A rack tile carried to the board and dropped."""
    rng = s.rng
    p = 1 if rng.random() < 0.6 else rng.randrange(1, players + 1)
    x1, y1, x2, y2 = slot_rect(p, rng.randrange(1, 8))
    s.press(rng.randrange(x1, x2), rng.randrange(y1, y2))
    r = rng.random()
    if r < 0.6:
        # Near the middle, where tiles lie and a drop may fit.
        col, row = rng.randrange(4, 12), rng.randrange(4, 12)
    else:
        col, row = rng.randrange(1, 15), rng.randrange(1, 15)
    sx, sy, _, _ = square_rect(col, row)
    r = rng.random()
    if r < 0.8:
        x, y = sx + 22, sy + 22          # the tile's middle on the square
    elif r < 0.9:
        x, y = sx + 35, sy + 22          # on the gap after the square
    else:
        x, y = anywhere(rng)
    s.add(f"move {x} {y}")
    s.wait(rng.choice([130, 300, 600]))
    if rng.random() < 0.1:
        # Other buttons neither drop nor lift the tile.
        s.press(x, y, rng.choice(["right", "middle", "left+right"]))
    s.press(x, y)
    s.neutral()
    if rng.random() < 0.5:
        gen_question(s, 0.3)             # for a new tile after an operator square


def anywhere(rng):
    """A random point, but not on QUIT: a quit the generator did not plan
    would leave its guess of the screen behind."""
    while True:
        x, y = rng.randrange(640), rng.randrange(480)
        x1, y1, x2, y2 = BUTTON_RECTS[4]
        if not (x1 <= x <= x2 and y1 <= y <= y2):
            return x, y


def gen_mouse_noise(s):
    rng = s.rng
    r = rng.random()
    if r < 0.3:
        s.add("move %d %d" % anywhere(rng))
    elif r < 0.6:
        buttons = rng.choice(["left", "left", "right", "middle", "left+right", "left+right+middle"])
        s.add("click %d %d %s" % (*anywhere(rng), buttons))
    else:
        s.add("move %d %d" % anywhere(rng))
        s.add(rng.choice(["down", "down right", "down middle", "down left+right"]))
        s.wait(rng.choice([0, 50, 300, 1500]))
        if rng.random() < 0.3:
            s.add("move %d %d" % anywhere(rng))
        s.add("up")
    s.neutral()


def gen_button_click(s, players):
    rng = s.rng
    n = rng.choice([1, 2, 3, 4, 5, 6, 7, 8, 13, 14, 15, 16] + [8 + p for p in range(1, players + 1)])
    x1, y1, x2, y2 = BUTTON_RECTS[n]
    r = rng.random()
    if r < 0.7:
        x, y = (x1 + x2) // 2, (y1 + y2) // 2
    elif r < 0.8:
        x, y = x1, y1
    elif r < 0.9:
        x, y = x2, y2                    # just outside: no press
    else:
        x, y = rng.randrange(x1, x2 + 1), rng.randrange(y1, y2 + 1)
    buttons = "left" if rng.random() < 0.9 else rng.choice(["right", "left+right"])
    s.add(f"click {x} {y} {buttons}")
    if n == 4:
        return "quit"
    s.neutral()
    return None


def gen_exchange(s, players):
    rng = s.rng
    s.key(letter(rng, "X"))
    for _ in range(rng.choice([0, 1, 2, 3, 7, 8])):
        x1, y1, x2, y2 = slot_rect(1 if rng.random() < 0.7 else rng.randrange(1, players + 1),
                                   rng.randrange(1, 8))
        s.press(rng.randrange(x1, x2), rng.randrange(y1, y2))
    # Should the exchange not have begun, a click on the rack lifted a tile.
    s.neutral()
    if rng.random() < 0.2:
        s.key(letter(rng, rng.choice("FT")))
        s.wait(300)
        s.key(letter(rng, rng.choice("FT")))
    s.key(letter(rng, "P"))


def gen_options(s):
    rng = s.rng
    s.key(letter(rng, "O"))
    for _ in range(rng.randrange(0, 12)):
        r = rng.random()
        if r < 0.7:
            s.key(letter(rng, rng.choice("CSU")))
        elif r < 0.85:
            n = rng.choice([13, 14, 15])
            x1, y1, x2, y2 = BUTTON_RECTS[n]
            s.add(f"click {(x1 + x2) // 2} {(y1 + y2) // 2}")
            s.neutral()
        else:
            s.key(rng.choice(["F", "Q", "Up", "code 0\nkey code 0", "x"]))
    if rng.random() < 0.3:
        x1, y1, x2, y2 = BUTTON_RECTS[16]
        s.add(f"click {(x1 + x2) // 2} {(y1 + y2) // 2}")
        s.neutral()
    else:
        s.key(letter(rng, "E"))


def gen_game_step(s, players, calm):
    """One random action of a game with a human player. Returns "over" when
    the generator has ended the game (quit confirmed)."""
    rng = s.rng
    r = rng.random()
    if r < 0.25:
        gen_drag(s, players)
    elif r < 0.40:
        # Hot keys of the turn; Q and Y only in the quit below.
        s.key(letter(rng, rng.choice("FTXHOP" + "FTP")))
        if rng.random() < 0.5:
            s.wait(rng.choice([200, 1000]))
    elif r < 0.48:
        if gen_button_click(s, players) == "quit":
            # A quit asked by the button: mostly declined.
            if gen_question(s, 0.0 if calm else 0.3):
                return "over"
    elif r < 0.55:
        s.wait(rng.choice([500, 2000, 5000, 15000]))
    elif r < 0.60:
        gen_exchange(s, players)
    elif r < 0.64:
        gen_options(s)
    elif r < 0.67:
        s.key(letter(rng, "H"))
        gen_question(s, 0.5)
    elif r < 0.71:
        s.key(letter(rng, "T"))
        s.wait(rng.choice([100, 1000]))
        s.key(letter(rng, "T"))
    elif r < 0.74:
        s.key(letter(rng, "F"))
        s.wait(rng.choice([100, 1000]))
        s.key(letter(rng, "F"))
    elif r < 0.78:
        s.key(rng.choice(EXTENDED))
    elif r < 0.81:
        s.key(raw_code(rng))
    elif r < 0.84:
        s.key(rng.choice(SPECIAL + ["s", "a", "i", "e", "c", "u", "z", "1", " "]))
    elif r < 0.91:
        gen_mouse_noise(s)
    elif r < 0.93:
        s.add(f"pace {rng.choice([0, 20, 50, 100, 100, 300])}")
        s.pace = int(s.lines[-1].split()[1])
    elif r < 0.935:
        s.add("shot random.png")
    elif r < 0.97:
        # A declined quit, now and then.
        s.key(letter(rng, "Q"))
        s.key(letter(rng, "N"))
    else:
        if rng.random() < 0.02:
            return gen_quit(s, 1.0)
    return None


def gen_quit(s, yes_share):
    s.key(letter(s.rng, "Q"))
    if gen_question(s, yes_share):
        return "over"
    return None


def gen_after_game(s):
    """The hall of fame and the two questions after a final score.
    Returns "title", "entry" or "same"."""
    rng = s.rng
    s.wait(rng.choice([500, 3000]))
    if rng.random() < 0.3:
        x1, y1, x2, y2 = BUTTON_RECTS[1]
        s.add(f"click {(x1 + x2) // 2} {(y1 + y2) // 2}")
    else:
        s.key(letter(rng, "F"))
    r = rng.random()
    # A new game question answered by key: a click here would hold the script
    # if the title follows.
    if r < 0.25:
        s.key(letter(rng, "N"))
        return "title"
    s.key(letter(rng, "Y"))
    if rng.random() < 0.6:
        s.key(letter(rng, "Y"))
        return "same"
    s.key(letter(rng, "N"))
    return "entry"


def gen_solo_game(s):
    """Computers alone: they play until a round passes without a placement,
    and the keys after the game wait for the hall of fame to read them. Now
    and then the left button is held to end the game early."""
    rng = s.rng
    s.ms += 120000
    if rng.random() < 0.4:
        s.wait(rng.choice([2000, 10000, 30000, 60000]))
        s.add(f"move {rng.randrange(640)} {rng.randrange(480)}")
        s.add("down")
        s.wait(rng.choice([1500, 4000]))
        s.add("up")
        s.neutral()


def gen_guided(s, seen):
    """Tiles that fit, carried to their squares: what the program showed at
    a probe (the board and the rack of the human on the move) tells which
    ones do. Random drops alone would seldom fit."""
    rng = s.rng
    p, board, rack = seen["player"], [row[:] for row in seen["board"]], list(seen["rack"])
    placed = 0
    while True:
        fits = [(slot, v, col, row) for slot, v in enumerate(rack, 1) if v >= 0
                for row in range(1, 15) for col in range(1, 15)
                if referee.score(board, col, row, v) is not None]
        if not fits:
            break
        slot, v, col, row = rng.choice(fits)
        x1, y1, x2, y2 = slot_rect(p, slot)
        s.press(rng.randrange(x1, x2), rng.randrange(y1, y2))
        sx, sy, _, _ = square_rect(col, row)
        s.add(f"move {sx + rng.randrange(12, 35)} {sy + rng.randrange(12, 35)}")
        s.wait(300)
        s.press(sx + 22, sy + 22)
        board[row - 1][col - 1] = v
        rack[slot - 1] = -1
        placed += 1
        if referee.kind(col, row) in (1, 2, 3, 4) and seen["bag"] > 0:
            # A new tile: its value is not known here, so its slot is left alone.
            gen_question(s, 0.3)
        if all(t < 0 for t in rack) or rng.random() < 0.1:
            break
    s.neutral()
    return placed


def gen_script(rng, budget_ms, probe=None, probes=0):
    """A script that keeps the program busy for at least budget_ms.
    probe(lines) tells what the program shows after those lines, or None."""
    s = Script(rng)
    state = "title"
    players, solo = 0, False
    marks = [budget_ms * (k + 1) // (probes + 1) for k in range(probes)]
    tries = 2 * probes
    while s.ms < budget_ms * 2:
        if state == "title":
            # After Exit the rest of the script is never read, unless the
            # guess was wrong and a game is still on: then it plays on.
            state = "entry" if gen_title(s) == "S" else "game"
            players, solo = max(players, 2), False
        elif state == "entry":
            players, solo = gen_names(s)
            if players == 0:
                s.wait(3000)
                state = "title"
            else:
                state = "game"
        elif state == "game":
            if solo:
                gen_solo_game(s)
            else:
                calm = rng.random() < 0.4
                steps = rng.choice([30, 100, 300]) if calm else rng.randrange(10, 80)
                for _ in range(steps):
                    if marks and probe and s.ms >= marks[0]:
                        marks.pop(0)
                        seen = probe(s.lines)
                        if seen:
                            s.guided += gen_guided(s, seen)
                            continue
                        if tries > 0:
                            # Not a human's turn at rest: look again a little later.
                            tries -= 1
                            marks.insert(0, s.ms + 30000)
                    if gen_game_step(s, players, calm) == "over":
                        break
                    if s.ms >= budget_ms * 2:
                        break
                else:
                    while gen_quit(s, 0.8) != "over":
                        pass
            state = {"title": "title", "entry": "entry", "same": "game"}[gen_after_game(s)]
    return s


# ---- Checks -----------------------------------------------------------------

def check_hall(path):
    faults = []
    with open(path, "rb") as f:
        data = f.read()
    lines = data.split(b"\r\n")
    if data.count(b"\r\n") != 36 or lines[-1] != b"" or len(lines) != 37:
        return [f"{os.path.basename(path)}: not 36 lines ended by CR LF"]
    body = lines[:36]
    if any(b"\r" in line or b"\n" in line for line in body):
        faults.append(f"{os.path.basename(path)}: a line break inside a line")
    scores = []
    for i in range(12):
        name, date, score = body[3 * i], body[3 * i + 1], body[3 * i + 2]
        if len(name) > 10 or len(date) > 15:
            faults.append(f"{os.path.basename(path)}: entry {i + 1} too long")
        if not re.fullmatch(rb"-?(0|[1-9][0-9]*)", score) or not -32768 <= int(score) <= 32767:
            faults.append(f"{os.path.basename(path)}: entry {i + 1} score {score!r}")
        else:
            scores.append(int(score))
    if len(scores) == 12 and scores != sorted(scores, reverse=True):
        faults.append(f"{os.path.basename(path)}: scores out of order {scores}")
    return faults


def check_settings(path):
    with open(path, "rb") as f:
        data = f.read()
    lines = data.split(b"\r\n")
    if data.count(b"\r\n") != 3 or len(lines) != 4 or lines[-1] != b"":
        return [f"KORVELIN.INI: not 3 lines ended by CR LF: {data!r}"]
    faults = []
    if not re.fullmatch(rb"(0|[1-9][0-9]*)", lines[0]) or not 1 <= int(lines[0]) <= 10:
        faults.append(f"KORVELIN.INI: colour set {lines[0]!r}")
    if lines[1] not in (b"SLOW", b"NORMAL", b"FAST"):
        faults.append(f"KORVELIN.INI: speed {lines[1]!r}")
    if lines[2] not in (b"ON", b"OFF"):
        faults.append(f"KORVELIN.INI: sound {lines[2]!r}")
    return faults


def scan_trace(path, seen):
    """Screens reached, and the virtual ms of the exit and of the last thing
    drawn or sounded."""
    marks = {f'"text":"{text}"}}': name for name, text in SCREENS}
    exit_t, exit_status, active = None, None, 0
    if not os.path.exists(path):
        return exit_t, exit_status, active
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            if '"ev":"text"' in line:
                active = int(line[5:line.index(",")])
                end = line.rfind('"text":"')
                tail = line[end:].rstrip("\n")
                name = marks.get(tail)
                if name:
                    seen[name] += 1
                elif tail.endswith(ENTERED + '"}'):
                    seen["hall entry"] += 1
            elif '"ev":"console"' in line and GOODBYE in line:
                seen["good bye"] += 1
            elif '"ev":"exit"' in line:
                exit_t = int(line[5:line.index(",")])
                exit_status = int(line[line.rindex(":") + 1:line.rindex("}")])
    return exit_t, exit_status, active


def last_text(path):
    last = ""
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            if '"ev":"text"' in line:
                last = line
    return last.strip()[-80:]


def message_lines(trace_path):
    """The lines of the last message written in the message box."""
    last = []
    with open(trace_path, encoding="utf-8", errors="replace") as f:
        for line in f:
            if '"ev":"text"' not in line or '"y":' not in line:
                continue
            if '"text":"** MESSAGE BOX **"}' in line:
                last = []
            elif '"size":5,' in line:
                last.append(line[line.rfind('"text":"') + 8:-3])
    return last


def probe_state(args, folder, snapshot, lines, start, limit_ms, env):
    """Plays lines in a copy of the play folder and tells what the game
    shows after them: the human player on the move at rest, with the board
    and the rack; None for anything else."""
    work = os.path.join(folder, "probe")
    shutil.rmtree(work, ignore_errors=True)
    shutil.copytree(snapshot, work)
    with open(os.path.join(work, "script.txt"), "w", encoding="latin-1") as f:
        f.write("\n".join(lines + ["end"]) + "\n")
    try:
        p = subprocess.run([args.sim, "--script", "script.txt", "--trace", "trace.jsonl",
                            "--record", "record.jsonl", "--start", start,
                            "--limit", f"{limit_ms / 1000:.3f}"], cwd=work,
                           capture_output=True, timeout=args.timeout, env=env)
    except subprocess.TimeoutExpired:
        return None
    if p.returncode != 123:
        return None
    events = referee.events_of(os.path.join(work, "record.jsonl"))
    turns = [i for i, (_, e) in enumerate(events) if e["ev"] == "turn"]
    if not turns:
        return None
    last = events[turns[-1]][1]
    if last["computer"] or any(e["ev"] in ("turnend", "final", "end", "game")
                               for _, e in events[turns[-1] + 1:]):
        return None
    message = message_lines(os.path.join(work, "trace.jsonl"))
    if len(message) != 1 or not message[0].startswith("Tiles Left: "):
        return None
    board, racks, bag = table_of(events)
    p = last["player"]
    return {"player": p, "board": board, "rack": racks[p], "bag": bag}


def table_of(events):
    """The board, the racks and the bag count as the record leaves them."""
    board, racks, bag = None, {}, 0
    for _, e in events:
        ev = e["ev"]
        if ev == "game":
            board = [[-1] * 14 for _ in range(14)]
            for (c, r), v in referee.CENTRE.items():
                board[r - 1][c - 1] = v
            racks = {p: [-1] * 7 for p in range(1, 5)}
        elif ev in ("deal", "turnend"):
            racks[e["player"]], bag = list(e["rack"]), e["bag"]
        elif ev == "place":
            board[e["row"] - 1][e["col"] - 1] = e["tile"]
            racks[e["player"]][e["slot"] - 1] = -1
        elif ev == "newtile":
            racks[e["player"]][e["slot"] - 1] = e["tile"]
            bag -= 1
        elif ev == "giveback":
            racks[e["player"]][e["slot"] - 1] = -1
            bag += 1
    return board, racks, bag


# ---- Runs -------------------------------------------------------------------

def start_time(rng):
    r = rng.random()
    if r < 0.1:
        return "2028-02-29 23:50:00.00"
    if r < 0.2:
        return f"{rng.choice([2026, 2027, 2099])}-12-31 23:{rng.randrange(30, 60):02d}:00.00"
    return (f"{rng.randrange(2000, 2100)}-{rng.randrange(1, 13):02d}-{rng.randrange(1, 29):02d} "
            f"{rng.randrange(24):02d}:{rng.randrange(60):02d}:{rng.randrange(60):02d}."
            f"{rng.randrange(100):02d}")


def prepare_folder(source, folder, rng):
    for name in os.listdir(os.path.join(source, "data")):
        shutil.copy(os.path.join(source, "data", name), os.path.join(folder, name))
    r = rng.random()
    if r < 0.4:
        # The lowest scores there are, so that every human without a hint enters.
        for n in (2, 3, 4):
            with open(os.path.join(folder, f"HALL{n}.SCR"), "wb") as f:
                for i in range(12):
                    f.write(b"NOBODY\r\n 1/JAN/2000\r\n-32768\r\n")
    elif r < 0.5:
        # Scores no game reaches.
        for n in (2, 3, 4):
            with open(os.path.join(folder, f"HALL{n}.SCR"), "wb") as f:
                for i in range(12):
                    f.write(b"BEST\r\n 1/JAN/2000\r\n32767\r\n")


class Result:
    def __init__(self):
        self.faults = []
        self.ms = 0
        self.active_ms = 0
        self.games = 0
        self.invocations = 0
        self.human_places = 0
        self.guided = 0
        self.exits = 0
        self.seen = Counter()
        self.ends = Counter()


def one_run(args, index):
    rng = random.Random(f"{args.seed}-{index}")
    res = Result()
    folder = tempfile.mkdtemp(prefix=f"korvelin-random-{index}-")
    prepare_folder(args.source, folder, rng)
    budget = int(args.hours * 3600 * 1000)
    chunk = int(args.chunk * 1000)
    env = dict(os.environ)
    env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
    env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1")
    failed = False
    while res.ms < budget and res.invocations < 1000:
        limit_ms = min(chunk, budget - res.ms)
        start = start_time(rng)
        snapshot = os.path.join(folder, "snapshot")
        shutil.rmtree(snapshot, ignore_errors=True)
        os.mkdir(snapshot)
        for name in os.listdir(os.path.join(args.source, "data")):
            shutil.copy(os.path.join(folder, name), snapshot)
        script = gen_script(rng, limit_ms,
                            lambda ls: probe_state(args, folder, snapshot, ls, start, limit_ms, env),
                            args.probes)
        res.guided += script.guided
        lines = script.lines
        where = f"run {index} part {res.invocations + 1} (--start \"{start}\")"
        with open(os.path.join(folder, "script.txt"), "w", encoding="latin-1") as f:
            f.write("\n".join(lines) + "\n")
        for name in ("trace.jsonl", "record.jsonl"):
            if os.path.exists(os.path.join(folder, name)):
                os.remove(os.path.join(folder, name))
        command = [args.sim, "--script", "script.txt", "--trace", "trace.jsonl",
                   "--record", "record.jsonl", "--start", start,
                   "--limit", f"{limit_ms / 1000:.3f}"]
        res.invocations += 1
        try:
            p = subprocess.run(command, cwd=folder, capture_output=True, timeout=args.timeout,
                               env=env)
            status, stderr = p.returncode, p.stderr.decode(errors="replace")
        except subprocess.TimeoutExpired:
            status, stderr = None, ""
        faults = []
        if status is None:
            faults.append(f"{where}: no end within {args.timeout} s of real time (a hang)")
        elif status < 0:
            faults.append(f"{where}: killed by signal {-status}")
        elif status in FILE_FAILURES:
            faults.append(f"{where}: exit status {status}, a data-file failure")
        elif status not in HEALTHY:
            faults.append(f"{where}: exit status {status}")
        if any(mark in stderr for mark in SANITIZER_MARKS):
            faults.append(f"{where}: sanitizer report: {stderr[:3000]}")
        exit_t, exit_status, active = scan_trace(os.path.join(folder, "trace.jsonl"), res.seen)
        if status is not None and status >= 0:
            if exit_t is None or exit_status != status:
                faults.append(f"{where}: the trace does not end with the exit {status}")
            elif status == 124 and exit_t != limit_ms:
                faults.append(f"{where}: the limit passed at {exit_t} ms, not {limit_ms}")
        res.ms += exit_t or 0
        if args.verbose:
            print(f"{where}: status {status}, {exit_t} ms, last drawn at {active} ms: "
                  f"{last_text(os.path.join(folder, 'trace.jsonl'))}", flush=True)
        res.active_ms += active
        if status == 0:
            res.exits += 1
        record = os.path.join(folder, "record.jsonl")
        if os.path.exists(record):
            try:
                events = referee.events_of(record)
            except ValueError as e:
                events = []
                faults.append(f"{where}: the record is not JSON lines: {e}")
            ref = referee.Referee(where)
            ref.check(events)
            faults += ref.faults[:20]
            res.games += sum(1 for _, e in events if e.get("ev") == "final")
            computer = False
            for _, e in events:
                if e.get("ev") == "turn":
                    computer = e.get("computer")
                elif e.get("ev") == "place" and not computer:
                    res.human_places += 1
            res.ends.update(e.get("why") for _, e in events if e.get("ev") == "end")
        for n in (2, 3, 4):
            faults += [f"{where}: {f}" for f in check_hall(os.path.join(folder, f"HALL{n}.SCR"))]
        faults += [f"{where}: {f}" for f in check_settings(os.path.join(folder, "KORVELIN.INI"))]
        if faults:
            res.faults += faults
            failed = True
            break
        if exit_t is not None and exit_t == 0:
            break
    if failed and args.keep:
        target = os.path.join(args.keep, f"run-{index}")
        shutil.rmtree(target, ignore_errors=True)
        shutil.copytree(folder, target)
        res.faults.append(f"run {index}: its play folder is kept in {target}")
    shutil.rmtree(folder, ignore_errors=True)
    return res


def main():
    parser = argparse.ArgumentParser(description="Random play on korvelin-sim.")
    parser.add_argument("--sim", default=os.path.join(here, "..", "..", "build", "korvelin-sim"))
    parser.add_argument("--source", default=os.path.join(here, "..", ".."))
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--hours", type=float, default=2.0, help="virtual hours per run")
    parser.add_argument("--chunk", type=float, default=600,
                        help="virtual seconds of one start of the program at most")
    parser.add_argument("--seed", default="1")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--timeout", type=float, default=600, help="real seconds of one start")
    parser.add_argument("--probes", type=int, default=1,
                        help="looks at the game in each start, to carry tiles where they fit")
    parser.add_argument("--verbose", action="store_true", help="a line for every start")
    parser.add_argument("--keep", help="folder to keep the play folders of failed runs in")
    args = parser.parse_args()
    args.sim = os.path.abspath(args.sim)
    args.source = os.path.abspath(args.source)
    t0 = time.time()
    total = Result()
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for r in pool.map(lambda i: one_run(args, i), range(args.runs)):
            total.faults += r.faults
            total.ms += r.ms
            total.active_ms += r.active_ms
            total.games += r.games
            total.invocations += r.invocations
            total.human_places += r.human_places
            total.guided += r.guided
            total.exits += r.exits
            total.seen.update(r.seen)
            total.ends.update(r.ends)
    for f in total.faults:
        print("FAULT:", f)
    reached = [n for n in SCREEN_ORDER if total.seen[n]]
    missed = [n for n in SCREEN_ORDER if not total.seen[n]]
    print(f"random play: {args.runs} runs, {total.invocations} starts of the program "
          f"({total.exits} ended by Exit), {total.ms / 3600000:.2f} virtual hours "
          f"({total.active_ms / 3600000:.2f} with something drawn), "
          f"{total.games} games completed ({', '.join(f'{k} {v}' for k, v in sorted(total.ends.items()))}), "
          f"{total.human_places} tiles placed by hand ({total.guided} guided), {time.time() - t0:.1f} s real")
    print("screens reached: " + ", ".join(f"{n} {total.seen[n]}" for n in reached))
    if missed:
        print("screens not reached: " + ", ".join(missed))
    print(f"faults: {len(total.faults)}")
    return 1 if total.faults else 0


if __name__ == "__main__":
    sys.exit(main())
