#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Renders the game's icon from the tile "7" of TILES.TXT in colour set 1:
every picture pixel becomes a square of SCALE x SCALE pixels, so the icon
stays as crisp as the tile on the board. The board's face around the raised
tile is left transparent.

Usage: make_icon.py [TILES.TXT] [OUTPUT_FOLDER] [SIZE ...]
writes korvelin-SIZE.png for each size, and the scalable korvelin.svg for
the size "svg"; 48, 96, 128 and svg unless told otherwise. A size that is no whole multiple
of 24 takes the largest whole scale that fits, centred in a transparent
margin (128 holds the picture five times over, 120 pixels)."""
import os
import struct
import sys
import zlib

SIZE = 24
TILE_SEVEN = 8  # pictures 1..22 show the values 0..21
# Colour set 1, red, green and blue of 6 bits, for each letter's role.
COLOURS = {
    "W": (63, 63, 63),  # ink
    "G": (40, 40, 40),  # slab
    "B": (0, 0, 40),    # face
    "R": (35, 0, 0),
    "I": (0, 0, 52),
    "C": (63, 0, 0),
    "H": (63, 63, 0),
}
TRANSPARENT = "B"


def read_picture(path, number):
    """The picture's letters, 24 rows of 24, as the game reads them: any
    other character repeats the letter before it."""
    with open(path, "rb") as f:
        lines = f.read().decode("latin-1").split("\r\n")
    previous = "B"
    picture = []
    for p in range(1, number + 1):
        picture = []
        for r in range(SIZE):
            index = 25 * (p - 1) + r
            line = lines[index] if index < len(lines) else ""
            row = []
            for c in range(SIZE):
                ch = line[c] if c < len(line) else ""
                if ch in COLOURS:
                    previous = ch
                row.append(previous)
            picture.append(row)
    return picture


def eight_bits(v):
    # The same widening as the game's screen: 63 gives 255.
    return (v << 2) | (v >> 4)


def png(picture, size):
    scale = size // SIZE
    margin = (size - SIZE * scale) // 2
    clear = bytes((0, 0, 0, 0))
    blank = b"\x00" + clear * size
    rows = [blank] * margin
    for letters in picture:
        row = bytearray(clear * margin)
        for letter in letters:
            if letter == TRANSPARENT:
                pixel = clear
            else:
                pixel = bytes(eight_bits(v) for v in COLOURS[letter]) + b"\xff"
            row += pixel * scale
        row += clear * (size - margin - SIZE * scale)
        rows += [b"\x00" + bytes(row)] * scale
    rows += [blank] * (size - margin - SIZE * scale)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
            + chunk(b"IEND", b""))


def svg(picture):
    """The picture as squares of a 24 x 24 drawing, one rectangle for each
    run of a colour in a row, drawn with crisp edges at any size."""
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128"'
           ' viewBox="0 0 24 24" shape-rendering="crispEdges">']
    for y, letters in enumerate(picture):
        x = 0
        while x < SIZE:
            letter = letters[x]
            end = x
            while end < SIZE and letters[end] == letter:
                end += 1
            if letter != TRANSPARENT:
                colour = "#%02x%02x%02x" % tuple(eight_bits(v) for v in COLOURS[letter])
                out.append(f'<rect x="{x}" y="{y}" width="{end - x}" height="1" fill="{colour}"/>')
            x = end
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    tiles = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "data", "TILES.TXT")
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(root, "desktop", "icons")
    sizes = sys.argv[3:] or ["48", "96", "128", "svg"]
    picture = read_picture(tiles, TILE_SEVEN)
    os.makedirs(out, exist_ok=True)
    for size in sizes:
        if size == "svg":
            with open(os.path.join(out, "korvelin.svg"), "w") as f:
                f.write(svg(picture))
            continue
        with open(os.path.join(out, f"korvelin-{size}.png"), "wb") as f:
            f.write(png(picture, int(size)))


if __name__ == "__main__":
    main()
