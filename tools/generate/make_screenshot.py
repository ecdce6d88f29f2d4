#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Makes the software centres' screenshot of the game screen with the
headless twin: a player and a computer opponent when the player's turn has
come. The picture has at most 16 colours, so it is written with a palette.

Usage: make_screenshot.py KORVELIN_SIM [OUTPUT.png]
(default desktop/screenshots/korvelin-game.png)"""
import os
import shutil
import struct
import sys
import tempfile
import zlib

root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(root, "tests", "e2e"))
import simrun  # noqa: E402
import xwindow as xw  # noqa: E402


def chunk(kind, body):
    return (struct.pack(">I", len(body)) + kind + body +
            struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))


def write_palette_png(path, width, height, rgb):
    colours, rows = [], bytearray()
    for at in range(0, len(rgb), 3):
        if at % (width * 3) == 0:
            rows.append(0)  # no filter
        colour = rgb[at:at + 3]
        if colour not in colours:
            colours.append(colour)
        rows.append(colours.index(colour))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0)))
        f.write(chunk(b"PLTE", b"".join(colours)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(rows), 9)))
        f.write(chunk(b"IEND", b""))


def main():
    sim = os.path.abspath(sys.argv[1])
    output = sys.argv[2] if len(sys.argv) > 2 else os.path.join(
        root, "desktop", "screenshots", "korvelin-game.png")
    folder = tempfile.mkdtemp(prefix="korvelin-screenshot-")
    try:
        simrun.play_folder(root, folder)
        run = simrun.run(sim, folder, simrun.TO_HUMAN_TURN + ["shot game.png", "end"],
                         start=simrun.START)
        if run.status != 123:
            print(f"make_screenshot.py: the twin's run ended with {run.status}: {run.stderr}",
                  file=sys.stderr)
            return 1
        write_palette_png(output, *xw.read_png(os.path.join(folder, "game.png")))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
