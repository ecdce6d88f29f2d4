#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The real game in its window on a private Xvfb server, driven like a
person with xdotool: the title, About, the instructions, player entry of a
human and a computer opponent, an invalid drop and a valid one, the options
box, QUIT, YES, the hall of fame, NO and Exit. Every click is a quick one,
press and release back to back with the pointer moved on at once, and a
question's answer is clicked as soon as the question shows, while its
sound still plays; each click waits for what only the game's answer draws.

The screens that do not depend on the random seed must equal, pixel for
pixel, the headless twin's shots of the same moments. The racks and the
board are read from the window by their tile pictures; the referee's rule
then picks the squares.

Usage: real_window.py KORVELIN_SIM SOURCE_DIR KORVELIN"""
import datetime
import os
import shutil
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "referee"))
import harness  # noqa: E402
import referee  # noqa: E402
import simrun  # noqa: E402
import whole_road  # noqa: E402
import xwindow as xw  # noqa: E402

TITLE = "<S>tart  <I>nstructions  <A>bout  <E>xit"
# Where the pointer rests while the picture is read: over the background
# between the board and the absent third panel, out of every compared place.
REST = (378, 200)
MESSAGE_BOX = (193, 382, 380, 460)
# The message box above the answers of a question: its words only.
QUESTION_LINES = (193, 382, 380, 428)
BOTTOM_STRIP = (0, 378, 639, 479)
HALL_HEADER = (28, 55, 360, 117)

# Colour set 1 as the colour registers give it: the letters of TILES.TXT
# name palette entries, and set 1 programs their registers.
SET_ONE = {"W": (63, 63, 63), "R": (35, 0, 0), "G": (40, 40, 40), "I": (0, 0, 52),
           "B": (0, 0, 40), "C": (63, 0, 0), "H": (63, 63, 0)}
VALUES = list(range(22)) + referee.BIG

checks = harness.Checks("real window")
failures = checks.failures
check = checks.check


def tile_pictures(path):
    """The 53 pictures as 24 x 24 x 3 bytes, as the game reads them."""
    with open(path, "rb") as f:
        lines = f.read().decode("latin-1").split("\r\n")
    previous = "B"
    pictures = []
    for p in range(53):
        block = bytearray()
        for r in range(24):
            line = lines[25 * p + r] if 25 * p + r < len(lines) else ""
            for c in range(24):
                ch = line[c] if c < len(line) else ""
                if ch in SET_ONE:
                    previous = ch
                block += eight_bits(SET_ONE[previous])
        pictures.append(bytes(block))
    return pictures


def block(picture, x, y):
    return xw.region(picture, x, y, x + 23, y + 23)


def square_xy(col, row):
    return 20 + 25 * (col - 1), 20 + 25 * (row - 1)


def slot_xy(slot):
    return 396 + 32 * (slot - 1), 59


def eight_bits(colour):
    return bytes((v << 2) | (v >> 4) for v in colour)


# An empty rack slot is painted in the face colour.
FACE = eight_bits(SET_ONE["B"]) * 576


class Reader:
    """Tells tile values and empty squares from their pictures."""

    def __init__(self, pictures):
        self.value = {pictures[i]: VALUES[i] for i in range(46)}
        self.empty = {pictures[46 + k]: k for k in range(7)}

    def rack(self, picture):
        rack = []
        for s in range(1, 8):
            b = block(picture, *slot_xy(s))
            rack.append(-1 if b == FACE else self.value.get(b, None))
        return rack

    def board(self, picture):
        """board[row-1][col-1], -1 for empty, None for an unknown picture."""
        board = [[None] * 14 for _ in range(14)]
        for row in range(1, 15):
            for col in range(1, 15):
                b = block(picture, *square_xy(col, row))
                if b in self.value:
                    board[row - 1][col - 1] = self.value[b]
                elif self.empty.get(b) == referee.kind(col, row):
                    board[row - 1][col - 1] = -1
        return board


def sim_reference(sim, source, folder):
    """The headless twin's shots of the moments the real window must match."""
    script = [
        f"expect-text {TITLE}", "wait 300", "shot title.png",
        "key a", "expect-text <E>xit", "wait 300", "shot about.png",
        "key e", f"expect-text {TITLE}", "wait 300", "shot title-again.png",
        "key i", "expect-text <N>ext Page   <P>revious Page   <E>xit          page:1/11",
        "wait 300", "shot instructions.png",
        "key e", f"expect-text {TITLE}",
        "key s", "expect-text Enter Names of Players :", "wait 300", "shot entry.png",
    ] + simrun.TO_HUMAN_TURN[2:] + [
        "key o", "expect-text **  OPTIONS BOX  **", "wait 300", "shot options.png",
        "key e", "wait 500",
        "key q", "expect-text Want to Quit ?", "wait 300", "shot quit.png",
        "key y", "expect-text ***   Hall Of Fame   ***", "expect-text Click On",
        "wait 300", "shot hall.png",
        "key f", "expect-text Want A New Game ?", "wait 300", "shot newgame.png",
        "key n", f"expect-text {TITLE}", "wait 300", "shot title-last.png",
        "key e", "expect-exit 0",
    ]
    run = simrun.run(sim, folder, script, start=simrun.START)
    if not check(run.status == 0, f"the twin's reference run gave {run.status}: {run.stderr}"):
        return None
    return {name: xw.read_png(os.path.join(folder, name + ".png"))[2] for name in
            ("title", "about", "title-again", "instructions", "entry", "options", "quit",
             "hall", "newgame", "title-last")}


class Road:
    def __init__(self, window, keep):
        self.w = window
        self.keep = keep
        self.last = None

    def save(self, name, picture):
        if picture is not None:
            xw.write_ppm(os.path.join(self.keep, name + ".ppm"), picture)

    def until(self, what, test, timeout=15, rest=False, before=None):
        # The game moves the pointer itself (to a rack, to the answers of a
        # question): with rest, it is moved away again before each picture.
        picture, ok = xw.wait_for(self.w, test, timeout,
                                  before=self.rest if rest else before)
        self.last = picture
        if not ok:
            self.save("real-" + what.replace(" ", "-"), picture)
            check(False, f"the window never showed {what} (its picture and the twin's are kept)")
        return ok

    def screen(self, what, expected, timeout=15):
        """The whole picture equals the twin's shot."""
        ok = self.until(what, lambda p: p == expected, timeout)
        if not ok:
            self.save("twin-" + what.replace(" ", "-"), expected)
            if self.last is not None:
                failures.append(f"  {xw.differing_pixels(self.last, expected)} pixels differ")
        return ok

    def part(self, what, expected, box, timeout=15):
        """One rectangle of the picture equals the twin's."""
        want = xw.region(expected, *box)
        ok = self.until(what, lambda p: xw.region(p, *box) == want, timeout, rest=True)
        if not ok:
            self.save("twin-" + what.replace(" ", "-"), expected)
        return ok

    def click(self, what, point, shows, timeout=10):
        """Clicks a button as a person does in a hurry (press and release
        back to back, the pointer moved on at once) and waits for what only
        the game's answer to the click draws: shows(picture), the next
        screen. The pointer is moved away before each picture, so that its
        own picture can never pass for the answer."""
        self.w.click(*point, then=REST)
        return self.until(what, shows, timeout, rest=True)

    def rest(self):
        self.w.move(*REST)
        time.sleep(0.05)


def shows(expected, box):
    """A test of a picture: the rectangle equals the twin's."""
    want = xw.region(expected, *box)
    return lambda p: xw.region(p, *box) == want


def human_turn(picture):
    """Player 1's marker is on: its dotted frame is drawn in ink."""
    row = xw.region(picture, 389, 17, 618, 17)
    return row.count(b"\xff\xff\xff") > 30


def drag(road, slot, square, tile_picture):
    """Carries the tile of the slot to the square and drops it there."""
    w = road.w
    # The game ends a drop by waiting for the buttons' release: a press
    # that came too soon would be taken for that release.
    time.sleep(0.7)
    # A quick click picks the tile up.
    w.click(*simrun.slot_point(1, slot))
    x, y = simrun.drop_pointer(*square)
    # The game puts the pointer on the slot once the tile is taken; the
    # pointer is brought back until the tile hangs at the drop point, its
    # bottom-right corner at the pointer.
    if not road.until(f"the tile of slot {slot} carried to {square}",
                      lambda p: block(p, x - 23, y - 23) == tile_picture, 10,
                      before=lambda: w.move(x, y)):
        return False
    # A quick click drops it where it hangs; the pointer moves on at once.
    w.click(then=REST)
    return True


def play(sim, source, real, work):
    os.makedirs(os.path.join(work, "twin"))
    os.makedirs(os.path.join(work, "real"))
    reference_folder = simrun.play_folder(source, os.path.join(work, "twin"))
    simrun.write_low_hall(reference_folder)
    shots = sim_reference(sim, source, reference_folder)
    if shots is None:
        return
    folder = simrun.play_folder(source, os.path.join(work, "real"))
    simrun.write_low_hall(folder)
    with open(os.path.join(folder, "KORVELIN.INI"), "rb") as f:
        settings = f.read()
    reader = Reader(tile_pictures(os.path.join(source, "data", "TILES.TXT")))
    keep = os.path.join(work, "pictures")
    os.makedirs(keep, exist_ok=True)

    server = xw.Server()
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    game = subprocess.Popen([real], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        wid = xw.find_window(game)
        if not check(wid is not None, "no window named Korvelin"):
            return
        road = Road(xw.Window(wid), keep)
        score = road_through(road, reader, shots)
        if not failures:
            status = game.wait(timeout=20)
            out = game.stdout.read().decode(errors="replace")
            check(status == 0, f"the game ended with {status}")
            check("Good bye ..." in out, f"no Good bye on the console: {out!r}")
            check_files(folder, settings, score)
    finally:
        if failures and game.poll() is not None:
            failures.append(f"the game ended with {game.returncode}: "
                            f"{game.stderr.read().decode(errors='replace')[-800:]}")
        if game.poll() is None:
            game.kill()
            game.wait()
        server.stop()


def road_through(road, reader, shots):
    w = road.w
    check(w.scale >= 1 and w.width >= 640, f"window of {w.width} x {w.height}")
    if not road.screen("the title", shots["title"]):
        return
    w.focus()
    for key, name in (("a", "about"), ("e", "title-again"), ("i", "instructions"),
                      ("e", "title-again"), ("s", "entry")):
        w.key(key)
        if not road.screen(name.replace("-", " "), shots[name]):
            return
    w.enter_names(("alice", "comp1"))

    # The first player is drawn at random: the computer may move first. A
    # rack of which no tile fits passes, and the next turn is tried.
    for attempt in range(4):
        if not road.until("ALICE's turn", human_turn, 180):
            return
        road.rest()
        if not road.until("a steady board", lambda p: None not in reader.rack(p), 10):
            return
        picture = road.last
        rack = reader.rack(picture)
        board = reader.board(picture)
        if not check(all(v is not None for row in board for v in row),
                     f"unknown pictures on the board: {board}"):
            road.save("real-board", picture)
            return
        check(all(board[r - 1][c - 1] == v for (c, r), v in referee.CENTRE.items()),
              "the centre tiles are not on the board")
        choice = whole_road.choose(board, rack)
        if choice is not None:
            break
        w.key("p")
        if not road.until("the computer's turn", lambda p: not human_turn(p), 30):
            return
    if not check(choice is not None, f"no tile of {rack} fits the board"):
        return
    slot, tile, valid, invalid = choice
    resting = xw.region(picture, *MESSAGE_BOX)

    # An invalid drop: the message, then the tile flies back to its slot.
    if not drag(road, slot, invalid, block(picture, *slot_xy(slot))):
        return
    if not road.until("a message for the invalid drop",
                      lambda p: xw.region(p, *MESSAGE_BOX) != resting, 10, rest=True):
        return
    road.rest()
    if not road.until("the tile back in its slot",
                      lambda p: reader.rack(p) == rack and reader.board(p) == board
                      and xw.region(p, *MESSAGE_BOX) == resting, 15):
        return

    # A valid drop.
    if not drag(road, slot, valid, block(picture, *slot_xy(slot))):
        return
    after = [row[:] for row in board]
    after[valid[1] - 1][valid[0] - 1] = tile
    rack_after = rack[:]
    rack_after[slot - 1] = -1
    road.rest()
    if referee.kind(*valid) in (1, 2, 3, 4):
        time.sleep(1.5)
        w.key("n")  # no new tile
    if not road.until("the tile placed",
                      lambda p: reader.rack(p) == rack_after and reader.board(p) == after, 15):
        return
    expected_score = referee.score(board, valid[0], valid[1], tile) - sum(
        v for v in rack_after if v > 0)

    # The options box, opened by its hot key and closed by its EXIT button.
    road.rest()
    w.key("o")
    if not road.part("the options box", shots["options"], BOTTOM_STRIP):
        return
    if not road.click("the options box closed by its EXIT", (587, 437),
                      lambda p: xw.region(p, 386, 382, 625, 456) == bytes(3) * (240 * 75)
                      and xw.region(p, *MESSAGE_BOX) == resting):
        return

    # QUIT and YES by the mouse, the hall of fame dismissed by its button,
    # NO. Each answer is clicked as soon as its question shows, while the
    # question's sound (about 0.66 s) still plays.
    if not road.click("the quit question", simrun.button_point(4),
                      shows(shots["quit"], QUESTION_LINES)):
        return
    if not road.click("the hall of fame after YES", simrun.button_point(7),
                      shows(shots["hall"], HALL_HEADER), 30):
        return
    if not road.part("the hall of fame's message", shots["hall"], MESSAGE_BOX):
        return
    if not road.click("the new game question", simrun.button_point(1),
                      shows(shots["newgame"], QUESTION_LINES)):
        return
    w.click(*simrun.button_point(8), then=REST)
    if not road.screen("the title after NO", shots["title-last"]):
        return
    w.key("e")
    return expected_score


def check_hall(folder, score):
    with open(os.path.join(folder, "HALL2.SCR"), "rb") as f:
        lines = f.read().split(b"\r\n")
    check(len(lines) == 37 and lines[36] == b"", "HALL2.SCR is not 36 lines")
    check(lines[0] == b"ALICE", f"the first entry is {lines[0]!r}")
    today = datetime.date.today()
    months = "JAN FEB MAR APR MAY JUN JUL AUG SEP OCT NOV DEC".split()
    dates = {f"{d.day:2d}/{months[d.month - 1]}/{d.year}".encode()
             for d in (today, today - datetime.timedelta(days=1))}
    check(lines[1] in dates, f"the entry's date is {lines[1]!r}")
    check(lines[2] == str(score).encode(), f"ALICE's score is {lines[2]!r}, not {score}")
    check(lines[3:36] == [b"NOBODY", b" 1/JAN/2000", b"-30000"] * 11,
          "the other entries changed")


def check_files(folder, settings, score):
    check_hall(folder, score)
    with open(os.path.join(folder, "KORVELIN.INI"), "rb") as f:
        check(f.read() == settings, "the options box did not write the same settings back")


def main():
    sim, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    real = sys.argv[3] if len(sys.argv) > 3 else ""
    if not real:
        return harness.skip("real window", "the real game is not built")
    missing = xw.missing_tools()
    if missing:
        return harness.skip("real window", "missing " + " ".join(missing))
    work = xw.scratch_folder()
    try:
        play(sim, source, os.path.abspath(real), work)
    finally:
        # A failure's pictures stay in the build folder; the play folders
        # (some 10 MB) never stay behind in the temporary folder.
        pictures = os.path.join(work, "pictures")
        if failures and os.path.isdir(pictures):
            kept = os.path.join(os.path.dirname(sim), "tests", "real-window-pictures")
            shutil.rmtree(kept, ignore_errors=True)
            shutil.copytree(pictures, kept)
            print("the pictures are kept in", kept)
        shutil.rmtree(work, ignore_errors=True)
    return checks.report()


if __name__ == "__main__":
    sys.exit(main())
