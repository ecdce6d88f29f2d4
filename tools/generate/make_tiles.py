#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws the 53 tile and square pictures and writes them as data/TILES.TXT.

Each picture is 24 rows of 24 colour letters followed by one separator line,
lines ended by CR LF. The letters name colour roles:
  W ink, B face, G slab, R/I/C/H the tile colours.
Tiles are raised: a face in R outlined in ink, with the slab of the game's
raised look towards the upper right, and the value in bold ink digits (ink on
R is the pair that keeps its contrast in every colour set). Empty squares are
quiet faces in B with a slab-coloured edge; operator, double and triple squares
carry their sign in ink.

Usage: make_tiles.py [output path]   (default: data/TILES.TXT beside tools/)
"""
import os
import sys

SIZE = 24

TILE_VALUES = list(range(22)) + [24, 25, 27, 28, 30, 32, 35, 36, 40, 42, 45, 48,
                                 49, 50, 54, 56, 60, 63, 64, 70, 72, 80, 81, 90]

# Bold digits, 7 wide and 12 high, strokes two pixels thick.
DIGITS = {
    '0': [".#####.", "#######", "##...##", "##...##", "##...##", "##...##",
          "##...##", "##...##", "##...##", "##...##", "#######", ".#####."],
    '1': ["...##..", "..###..", ".####..", "##.##..", "...##..", "...##..",
          "...##..", "...##..", "...##..", "...##..", ".######", ".######"],
    '2': [".#####.", "#######", "##...##", ".....##", "....###", "...###.",
          "..###..", ".###...", "###....", "##.....", "#######", "#######"],
    '3': [".#####.", "#######", "##...##", ".....##", ".....##", "..####.",
          "..####.", ".....##", ".....##", "##...##", "#######", ".#####."],
    '4': ["....##.", "...###.", "..####.", ".##.##.", "##..##.", "##..##.",
          "#######", "#######", "....##.", "....##.", "....##.", "....##."],
    '5': ["#######", "#######", "##.....", "##.....", "######.", "#######",
          ".....##", ".....##", ".....##", "##...##", "#######", ".#####."],
    '6': [".#####.", "#######", "##...##", "##.....", "######.", "#######",
          "##...##", "##...##", "##...##", "##...##", "#######", ".#####."],
    '7': ["#######", "#######", ".....##", "....##.", "....##.", "...##..",
          "...##..", "..##...", "..##...", "..##...", "..##...", "..##..."],
    '8': [".#####.", "#######", "##...##", "##...##", "##...##", ".#####.",
          ".#####.", "##...##", "##...##", "##...##", "#######", ".#####."],
    '9': [".#####.", "#######", "##...##", "##...##", "##...##", "#######",
          ".######", ".....##", ".....##", "##...##", "#######", ".#####."],
}

# A small bold times sign for the double and triple squares, 6 x 6.
SMALL_TIMES = ["##..##", ".####.", "..##..", "..##..", ".####.", "##..##"]


def blank(letter):
    return [[letter] * SIZE for _ in range(SIZE)]


def fill(pic, x1, y1, x2, y2, letter):
    for y in range(y1, y2 + 1):
        for x in range(x1, x2 + 1):
            pic[y][x] = letter


def outline(pic, x1, y1, x2, y2, letter):
    for x in range(x1, x2 + 1):
        pic[y1][x] = letter
        pic[y2][x] = letter
    for y in range(y1, y2 + 1):
        pic[y][x1] = letter
        pic[y][x2] = letter


def stamp(pic, x0, y0, glyph, letter):
    for r, row in enumerate(glyph):
        for c, ch in enumerate(row):
            if ch == '#':
                pic[y0 + r][x0 + c] = letter


def raised(pic, x1, y1, x2, y2, depth, face, edge, slab):
    """The game's raised look: boxes shifted up and right make the slab."""
    for k in range(depth, 0, -1):
        fill(pic, x1 + k, y1 - k, x2 + k, y2 - k, face)
        outline(pic, x1 + k, y1 - k, x2 + k, y2 - k, slab)
    fill(pic, x1, y1, x2, y2, face)
    outline(pic, x1, y1, x2, y2, edge)


def tile_picture(value):
    # The two corners the raised shape leaves open take the slab's colour:
    # on the board that is the edge of the square under the tile, and on the
    # black title screen they join the slab instead of standing out as dots.
    pic = blank('G')
    # Face (0, 2) - (21, 23), slab two pixels deep up to (23, 0).
    raised(pic, 0, 2, 21, 23, 2, 'R', 'W', 'G')
    text = str(value)
    width = len(text) * 7 + (len(text) - 1) * 2
    x = 1 + (20 - width + 1) // 2
    y = 7
    for ch in text:
        stamp(pic, x, y, DIGITS[ch], 'W')
        x += 9
    return pic


def empty_square(frame):
    """A flat face in B with a slab-coloured edge; frame colours the inner ring."""
    pic = blank('B')
    outline(pic, 0, 0, SIZE - 1, SIZE - 1, 'G')
    if frame:
        outline(pic, 2, 2, SIZE - 3, SIZE - 3, frame)
        outline(pic, 3, 3, SIZE - 4, SIZE - 4, frame)
    return pic


def sign_picture(kind):
    pic = empty_square('I')
    if kind in ('+', '-', '/'):
        fill(pic, 6, 11, 17, 12, 'W')
    if kind == '+':
        fill(pic, 11, 6, 12, 17, 'W')
    if kind == '/':
        for y0 in (6, 15):
            fill(pic, 10, y0, 13, y0 + 2, 'W')
            fill(pic, 11, y0 - 1, 12, y0 + 3, 'W')
    if kind == 'x':
        # Three pixels across, so the diagonals look as heavy as the bars.
        for y in range(6, 18):
            for x in range(y - 1, y + 2):
                if 6 <= x <= 17:
                    pic[y][x] = 'W'
                    pic[y][23 - x] = 'W'
    return pic


def factor_picture(digit, frame):
    pic = empty_square(frame)
    # The digit and a small times sign: "2x", "3x".
    stamp(pic, 5, 6, DIGITS[digit], 'W')
    stamp(pic, 14, 12, SMALL_TIMES, 'W')
    return pic


def pictures():
    result = [(f"tile {v}", tile_picture(v)) for v in TILE_VALUES]
    result.append(("plain square", empty_square(None)))
    result.append(("add square", sign_picture('+')))
    result.append(("subtract square", sign_picture('-')))
    result.append(("multiply square", sign_picture('x')))
    result.append(("divide square", sign_picture('/')))
    result.append(("double square", factor_picture('2', 'H')))
    result.append(("triple square", factor_picture('3', 'C')))
    return result


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', '..', 'data', 'TILES.TXT')
    lines = []
    for number, (name, pic) in enumerate(pictures(), start=1):
        lines.extend(''.join(row) for row in pic)
        lines.append(f"-- {number}: {name}")
    assert len(lines) == 1325
    with open(path, 'w', newline='') as out:
        out.write(''.join(line + '\r\n' for line in lines))


if __name__ == '__main__':
    main()
