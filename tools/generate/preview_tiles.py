#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Renders TILES.TXT in all ten colour sets to one PNG, to judge the pictures.

Each band shows one set: the 46 tiles and 7 squares on the board's face, and a
few tiles standing on a patch of board between empty squares.

Usage: preview_tiles.py [TILES.TXT] [output.png] [scale] [sets, e.g. 1,2,3]
"""
import os
import struct
import sys
import zlib

# entry 2, 3, 4, 5, 6, 8, 9, 10, 13 of each set, 6-bit red, green, blue.
SETS = [
    [(0, 0, 0), (63, 63, 63), (35, 0, 0), (40, 40, 40), (0, 0, 52), (0, 0, 40), (63, 0, 0), (63, 63, 0), (32, 32, 53)],
    [(63, 15, 0), (63, 63, 50), (0, 0, 0), (32, 32, 32), (63, 0, 42), (45, 20, 0), (32, 0, 63), (63, 63, 63), (57, 44, 25)],
    [(30, 30, 30), (63, 63, 53), (0, 32, 0), (35, 45, 45), (43, 10, 20), (0, 0, 0), (55, 63, 63), (63, 42, 42), (33, 33, 27)],
    [(10, 40, 15), (63, 63, 63), (0, 10, 10), (8, 28, 0), (38, 0, 0), (25, 35, 25), (32, 63, 63), (63, 63, 32), (36, 42, 42)],
    [(0, 15, 45), (63, 63, 63), (0, 0, 0), (35, 35, 40), (35, 32, 32), (40, 0, 0), (10, 48, 63), (0, 63, 32), (30, 37, 35)],
    [(50, 25, 25), (63, 63, 40), (40, 0, 0), (0, 0, 0), (43, 20, 32), (35, 35, 25), (63, 48, 63), (63, 48, 48), (45, 50, 35)],
    [(12, 12, 45), (0, 0, 35), (63, 63, 63), (35, 35, 55), (20, 20, 50), (54, 54, 54), (63, 63, 0), (63, 33, 33), (36, 36, 58)],
    [(25, 45, 40), (0, 0, 0), (40, 63, 30), (35, 30, 22), (58, 50, 15), (53, 43, 20), (0, 25, 0), (63, 10, 10), (20, 38, 20)],
    [(63, 30, 35), (0, 0, 0), (0, 63, 63), (55, 15, 15), (63, 30, 30), (63, 48, 48), (30, 30, 63), (40, 63, 40), (58, 35, 35)],
    [(48, 48, 55), (63, 63, 63), (0, 0, 15), (36, 36, 42), (23, 23, 33), (15, 15, 25), (63, 63, 10), (63, 10, 63), (30, 30, 45)],
]
# Position of each letter's entry in a set's row.
LETTER = {'W': 1, 'R': 2, 'G': 3, 'I': 4, 'B': 5, 'C': 6, 'H': 7}
BG, FACE = 0, 5


def read_pictures(path):
    with open(path, newline='') as f:
        lines = f.read().split('\r\n')
    pics, prev = [], 'B'
    for p in range(53):
        rows = []
        for r in range(24):
            line = lines[25 * p + r] if 25 * p + r < len(lines) else ''
            row = []
            for c in range(24):
                ch = line[c] if c < len(line) else ''
                if ch in LETTER:
                    prev = ch
                row.append(prev)
            rows.append(row)
        pics.append(rows)
    return pics


def rgb(v):
    return tuple((x << 2) | (x >> 4) for x in v)


def write_png(path, width, height, pixels):
    raw = b''.join(b'\x00' + bytes(c for px in row for c in px) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n')
        f.write(chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b'IDAT', zlib.compress(raw, 9)))
        f.write(chunk(b'IEND', b''))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', '..', 'data', 'TILES.TXT')
    out = sys.argv[2] if len(sys.argv) > 2 else '/tmp/tiles_preview.png'
    scale = int(sys.argv[3]) if len(sys.argv) > 3 else 2
    chosen = [int(n) for n in sys.argv[4].split(',')] if len(sys.argv) > 4 else list(range(1, 11))
    pics = read_pictures(src)
    cols = 27
    band_h = 2 * 25 + 4 + 3 * 25 + 8
    width, height = 8 + cols * 25, len(chosen) * band_h
    img = [[None] * width for _ in range(height)]
    for s, number in enumerate(chosen):
        colours = SETS[number - 1]
        pal = [rgb(c) for c in colours]
        y0 = s * band_h
        for y in range(y0, y0 + band_h):
            for x in range(width):
                img[y][x] = pal[BG]
        for y in range(y0 + 2, y0 + band_h - 2):
            for x in range(2, width - 2):
                img[y][x] = pal[FACE]

        def put(p, x, y):
            for r in range(24):
                for c in range(24):
                    img[y + r][x + c] = pal[LETTER[pics[p][r][c]]]
        for i in range(53):
            put(i, 4 + (i % cols) * 25, y0 + 4 + (i // cols) * 25)
        # A patch of board: squares with a few tiles placed among them.
        patch = [[46, 1, 46, 47, 2, 46, 51, 46, 3, 46, 48, 46, 52, 46, 49, 46, 50, 46, 46, 12, 46, 46, 45, 46, 46, 44, 46],
                 [46, 28, 33, 46, 46, 46, 22, 16, 46, 9, 46, 10, 46, 46, 51, 30, 46, 46, 52, 46, 38, 46, 46, 0, 46, 46, 46],
                 [47, 46, 46, 7, 8, 46, 46, 46, 5, 46, 46, 46, 46, 4, 46, 46, 36, 46, 46, 46, 46, 41, 46, 46, 6, 46, 49]]
        for r, row in enumerate(patch):
            for c, p in enumerate(row):
                put(p, 4 + c * 25, y0 + 4 + 2 * 25 + 4 + r * 25)
    big = []
    for row in img:
        wide = [px for px in row for _ in range(scale)]
        big.extend([wide] * scale)
    write_png(out, width * scale, height * scale, big)


if __name__ == '__main__':
    main()
