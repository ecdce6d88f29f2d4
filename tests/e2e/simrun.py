# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs korvelin-sim on a script in a fresh play folder and reads back what
it wrote: exit status, trace events, record events, standard output."""
import json
import os
import shutil
import subprocess
import tempfile

import harness

START = "2026-05-04 10:11:12.13"
# The title menu's line, the text a script waits for at the title.
TITLE = "<S>tart  <I>nstructions  <A>bout  <E>xit"
# The title, a human and a computer opponent, and a minute: the human's
# turn has come by then at this start.
TO_HUMAN_TURN = [
    "expect-text <S>tart  <I>nstructions  <A>bout  <E>xit",
    "key s",
    "expect-text Enter Names of Players :",
    "type alice",
    "key Enter",
    "type comp1",
    "key Enter",
    "key Enter",
    "expect-text ALICE",
    "wait 60000",
]
# Twelve entries of a score so low that ALICE enters whatever her penalty.
LOW_HALL = b"NOBODY\r\n 1/JAN/2000\r\n-30000\r\n" * 12


def write_low_hall(folder):
    with open(os.path.join(folder, "HALL2.SCR"), "wb") as f:
        f.write(LOW_HALL)


class Run:
    def __init__(self, status, trace, record, stdout, stderr, folder):
        self.status = status
        self.trace = trace
        self.record = record
        self.stdout = stdout
        self.stderr = stderr
        self.folder = folder

    def texts(self):
        return [e["text"] for e in self.trace if e["ev"] == "text"]

    def tones(self):
        return [(e["hz"], e["ms"]) for e in self.trace if e["ev"] == "tone"]

    def events(self, kind):
        return [e for e in self.record if e["ev"] == kind]


def read_json_lines(path):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [json.loads(line) for line in f if line.strip()]


def play_folder(source_dir, folder=None):
    folder = folder or tempfile.mkdtemp(prefix="korvelin-e2e-")
    for name in os.listdir(os.path.join(source_dir, "data")):
        target = os.path.join(folder, name)
        if not os.path.exists(target):
            shutil.copy(os.path.join(source_dir, "data", name), target)
    return folder


def run(sim, folder, script, start=None, limit=None, stdin="", extra=()):
    """script: a list of lines. Returns a Run."""
    with open(os.path.join(folder, "script.txt"), "w") as f:
        f.write("\n".join(script) + "\n")
    args = [sim, "--script", "script.txt", "--trace", "trace.jsonl",
            "--record", "record.jsonl"]
    if start:
        args += ["--start", start]
    if limit:
        args += ["--limit", str(limit)]
    args += list(extra)
    p = subprocess.run(args, cwd=folder, input=stdin.encode(), capture_output=True,
                       timeout=600)
    return Run(p.returncode, read_json_lines(os.path.join(folder, "trace.jsonl")),
               read_json_lines(os.path.join(folder, "record.jsonl")),
               p.stdout.decode(errors="replace"), p.stderr.decode(errors="replace"),
               folder)


# Screen places of the game, in 640 x 480 pixels.
def slot_point(player, slot):
    """A point inside rack slot (player, slot)."""
    return 396 + 32 * (slot - 1) + 8, 59 + 94 * (player - 1) + 8


def drop_pointer(col, row):
    """Where the pointer must be for a carried tile to land on (col, row):
    the tile's middle (pointer - 12) must lie in the square."""
    x1, y1 = 20 + 25 * (col - 1), 20 + 25 * (row - 1)
    return x1 + 10 + 12, y1 + 10 + 12


def button_point(n, player_count=2, player=1):
    rects = {1: (13, 386, 64, 416), 2: (73, 386, 124, 416), 3: (133, 386, 184, 416),
             4: (13, 426, 64, 456), 5: (73, 426, 124, 456), 6: (133, 426, 184, 456),
             7: (223, 430, 263, 450), 8: (306, 430, 346, 450)}
    if n >= 9:
        p = n - 8
        r = (573, 25 + 94 * (p - 1), 609, 53 + 94 * (p - 1))
    else:
        r = rects[n]
    return (r[0] + r[2]) // 2, (r[1] + r[3]) // 2


def title_picture(sim, source_dir, work):
    """The title screen as the twin draws it, in a play folder of work seeded
    from source_dir: what a real window must show. Returns the twin's Run and
    the picture's pixels (None when the run did not end as scripted)."""
    folder = os.path.join(work, "twin")
    os.makedirs(folder)
    play_folder(source_dir, folder)
    r = run(sim, folder, [f"expect-text {TITLE}", "wait 300", "shot title.png", "end"], start=START)
    pixels = harness.read_png(os.path.join(folder, "title.png"))[2] if r.status == 123 else None
    return r, pixels
