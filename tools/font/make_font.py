#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes data/STROKE.FNT, the small stroked font, from the glyph table below.

The cell is 10 units high. Capitals and digits stand on rows 2..8 (baseline
row 8), lower case on rows 4..8 with ascenders from row 2; descenders reach
row 9, so the bowls of g, p, q and y sit one row higher, as in small pixel
fonts. Capitals and digits are 5 units wide and advance 6, so that captions
written at a fixed 6-pixel pitch look evenly spaced; lower case is mostly 4
wide and advances 5.

Each glyph is (advance, strokes); a stroke is a polyline "x,y x,y ...", and
strokes are separated by ";". A stroke of one point is a dot, which the
platform draws a quarter unit wide each way at large sizes.

    python3 tools/font/make_font.py            # writes data/STROKE.FNT
    python3 tools/font/make_font.py --preview out.png   # also a sample sheet
"""
import os
import struct
import sys
import zlib

HEIGHT = 10

GLYPHS = {
    ' ': (4, ""),
    '!': (2, "0,2 0,6; 0,8"),
    '"': (4, "0,2 0,3; 2,2 2,3"),
    '#': (6, "1,2 1,8; 3,2 3,8; 0,4 4,4; 0,6 4,6"),
    '$': (6, "4,3 1,3 0,4 1,5 3,5 4,6 3,7 0,7; 2,2 2,8"),
    '%': (6, "0,8 4,2; 0,2 1,2 1,3 0,3 0,2; 3,7 4,7 4,8 3,8 3,7"),
    '&': (6, "4,8 1,5 1,3 2,2 3,3 3,4 0,6 0,7 1,8 2,8 4,6"),
    "'": (2, "0,2 0,3"),
    '(': (3, "1,1 0,2 0,8 1,9"),
    ')': (3, "0,1 1,2 1,8 0,9"),
    '*': (6, "2,3 2,7; 0,4 4,6; 4,4 0,6"),
    '+': (6, "2,3 2,7; 0,5 4,5"),
    ',': (3, "1,7 1,8 0,9"),
    '-': (5, "0,5 3,5"),
    '.': (2, "0,8"),
    '/': (6, "4,2 0,8"),
    '0': (6, "1,2 3,2 4,3 4,7 3,8 1,8 0,7 0,3 1,2; 3,4 1,6"),
    '1': (6, "1,3 2,2 2,8; 1,8 3,8"),
    '2': (6, "0,3 1,2 3,2 4,3 4,4 0,8 4,8"),
    '3': (6, "0,3 1,2 3,2 4,3 4,4 3,5 2,5; 3,5 4,6 4,7 3,8 1,8 0,7"),
    '4': (6, "3,8 3,2 0,6 4,6"),
    '5': (6, "4,2 0,2 0,5 3,5 4,6 4,7 3,8 1,8 0,7"),
    '6': (6, "4,3 3,2 1,2 0,3 0,7 1,8 3,8 4,7 4,6 3,5 0,5"),
    '7': (6, "0,2 4,2 4,3 2,5 2,8"),
    '8': (6, "1,2 3,2 4,3 4,4 3,5 1,5 0,4 0,3 1,2; 1,5 0,6 0,7 1,8 3,8 4,7 4,6 3,5"),
    '9': (6, "0,7 1,8 3,8 4,7 4,3 3,2 1,2 0,3 0,4 1,5 4,5"),
    ':': (2, "0,5; 0,8"),
    ';': (3, "1,5; 1,7 1,8 0,9"),
    '<': (5, "3,2 0,5 3,8"),
    '=': (6, "0,4 4,4; 0,6 4,6"),
    '>': (5, "0,2 3,5 0,8"),
    '?': (6, "0,3 1,2 3,2 4,3 4,4 2,5 2,6; 2,8"),
    '@': (6, "3,6 3,4 1,4 1,6 3,6 4,5 4,3 3,2 1,2 0,3 0,7 1,8 4,8"),
    'A': (6, "0,8 0,4 2,2 4,4 4,8; 0,5 4,5"),
    'B': (6, "0,8 0,2 3,2 4,3 4,4 3,5 0,5; 3,5 4,6 4,7 3,8 0,8"),
    'C': (6, "4,3 3,2 1,2 0,3 0,7 1,8 3,8 4,7"),
    'D': (6, "0,2 0,8 3,8 4,7 4,3 3,2 0,2"),
    'E': (6, "4,2 0,2 0,8 4,8; 0,5 3,5"),
    'F': (6, "4,2 0,2 0,8; 0,5 3,5"),
    'G': (6, "4,3 3,2 1,2 0,3 0,7 1,8 3,8 4,7 4,5 2,5"),
    'H': (6, "0,2 0,8; 4,2 4,8; 0,5 4,5"),
    'I': (5, "1,2 3,2; 2,2 2,8; 1,8 3,8"),
    'J': (6, "2,2 4,2; 4,2 4,7 3,8 1,8 0,7"),
    'K': (6, "0,2 0,8; 4,2 1,5 4,8; 0,5 1,5"),
    'L': (6, "0,2 0,8 4,8"),
    'M': (6, "0,8 0,2 2,4 4,2 4,8"),
    'N': (6, "0,8 0,2 4,8 4,2"),
    'O': (6, "1,2 3,2 4,3 4,7 3,8 1,8 0,7 0,3 1,2"),
    'P': (6, "0,8 0,2 3,2 4,3 4,4 3,5 0,5"),
    'Q': (6, "1,2 3,2 4,3 4,7 3,8 1,8 0,7 0,3 1,2; 2,6 4,8"),
    'R': (6, "0,8 0,2 3,2 4,3 4,4 3,5 0,5; 2,5 4,8"),
    'S': (6, "4,3 3,2 1,2 0,3 0,4 1,5 3,5 4,6 4,7 3,8 1,8 0,7"),
    'T': (6, "0,2 4,2; 2,2 2,8"),
    'U': (6, "0,2 0,7 1,8 3,8 4,7 4,2"),
    'V': (6, "0,2 0,4 2,8 4,4 4,2"),
    'W': (6, "0,2 0,8 2,6 4,8 4,2"),
    'X': (6, "0,2 0,3 4,7 4,8; 4,2 4,3 0,7 0,8"),
    'Y': (6, "0,2 0,3 2,5 4,3 4,2; 2,5 2,8"),
    'Z': (6, "0,2 4,2 4,3 0,7 0,8 4,8"),
    '[': (4, "2,1 0,1 0,9 2,9"),
    '\\': (6, "0,2 4,8"),
    ']': (4, "0,1 2,1 2,9 0,9"),
    '^': (6, "0,4 2,2 4,4"),
    '_': (6, "0,9 4,9"),
    '`': (3, "0,2 1,3"),
    'a': (5, "1,4 2,4 3,5 3,8 1,8 0,7 1,6 3,6"),
    'b': (5, "0,2 0,8 2,8 3,7 3,5 2,4 0,4"),
    'c': (5, "3,4 1,4 0,5 0,7 1,8 3,8"),
    'd': (5, "3,2 3,8 1,8 0,7 0,5 1,4 3,4"),
    'e': (5, "0,6 3,6 3,5 2,4 1,4 0,5 0,7 1,8 3,8"),
    'f': (4, "2,2 1,3 1,8; 0,5 2,5; 2,2 3,2"),
    'g': (5, "3,7 1,7 0,6 0,5 1,4 3,4 3,8 2,9 0,9"),
    'h': (5, "0,2 0,8; 0,5 1,4 2,4 3,5 3,8"),
    'i': (2, "0,4 0,8; 0,2"),
    'j': (4, "2,4 2,8 1,9 0,9; 2,2"),
    'k': (5, "0,2 0,8; 3,4 1,6 3,8; 0,6 1,6"),
    'l': (2, "0,2 0,8"),
    'm': (6, "0,4 0,8; 0,5 1,4 2,5 2,8; 2,5 3,4 4,5 4,8"),
    'n': (5, "0,4 0,8; 0,5 1,4 2,4 3,5 3,8"),
    'o': (5, "1,4 2,4 3,5 3,7 2,8 1,8 0,7 0,5 1,4"),
    'p': (5, "0,4 0,9; 0,4 2,4 3,5 3,6 2,7 0,7"),
    'q': (5, "3,4 3,9; 3,4 1,4 0,5 0,6 1,7 3,7"),
    'r': (4, "0,4 0,8; 0,5 1,4 2,4"),
    's': (5, "3,4 1,4 0,5 1,6 2,6 3,7 2,8 0,8"),
    't': (4, "1,3 1,7 2,8; 0,4 2,4"),
    'u': (5, "0,4 0,7 1,8 2,8 3,7; 3,4 3,8"),
    'v': (6, "0,4 0,6 2,8 4,6 4,4"),
    'w': (6, "0,4 0,7 1,8 2,7 3,8 4,7 4,4; 2,5 2,7"),
    'x': (5, "0,4 3,8; 3,4 0,8"),
    'y': (5, "0,4 0,6 1,7 3,7; 3,4 3,8 2,9 0,9"),
    'z': (5, "0,4 3,4 0,8 3,8"),
    '{': (4, "2,1 1,2 1,4 0,5 1,6 1,8 2,9"),
    '|': (2, "0,1 0,9"),
    '}': (4, "0,1 1,2 1,4 2,5 1,6 1,8 0,9"),
    '~': (6, "0,5 1,4 2,5 3,6 4,5"),
}


def strokes_of(text):
    result = []
    for part in text.split(';'):
        points = [tuple(int(v) for v in p.split(',')) for p in part.split()]
        if points:
            result.append(points)
    return result


def check(char, advance, strokes):
    for stroke in strokes:
        for x, y in stroke:
            if not (0 <= x < advance and 0 <= y < HEIGHT):
                sys.exit(f"glyph {char!r}: point {x},{y} outside its cell")


def font_text():
    lines = [
        "# Korvelin's small stroked font; written by tools/font/make_font.py.",
        "# One glyph a line: code, advance, then strokes, each opened by '|',",
        "# of points x,y (x < advance, y < height), joined by lines in order.",
        "KORVELIN-STROKE-FONT 1",
        f"height {HEIGHT}",
    ]
    for code in range(32, 127):
        char = chr(code)
        advance, text = GLYPHS[char]
        strokes = strokes_of(text)
        check(char, advance, strokes)
        parts = [f"{code} {advance}"]
        for stroke in strokes:
            parts.append("| " + " ".join(f"{x},{y}" for x, y in stroke))
        lines.append(" ".join(parts))
    return "\n".join(lines) + "\n"


# ---- Preview: the same placement rule and line walk as the platform ----------

def scaled(unit, mult, div):
    return ((2 * unit + 1) * mult) // (2 * div)


def walk(x1, y1, x2, y2):
    dx, dy = abs(x2 - x1), -abs(y2 - y1)
    sx, sy = (1 if x1 < x2 else -1), (1 if y1 < y2 else -1)
    error = dx + dy
    while True:
        yield x1, y1
        if x1 == x2 and y1 == y2:
            return
        twice = 2 * error
        if twice >= dy:
            error += dy
            x1 += sx
        if twice <= dx:
            error += dx
            y1 += sy


def draw_text(canvas, x, y, text, mx, dx, my, dy):
    pen = 0
    for char in text:
        advance, strokes = GLYPHS.get(char, GLYPHS[' '])
        for stroke in strokes_of(strokes):
            points = [(x + scaled(pen + px, mx, dx), y + scaled(py, my, dy)) for px, py in stroke]
            if len(points) == 1:
                hx, hy = mx // (4 * dx), my // (4 * dy)
                cx, cy = points[0]
                for yy in range(cy - hy, cy + hy + 1):
                    for xx in range(cx - hx, cx + hx + 1):
                        canvas[yy][xx] = 1
                continue
            last = points[0]
            for point in points:
                for cx, cy in walk(*last, *point):
                    if 0 <= cy < len(canvas) and 0 <= cx < len(canvas[0]):
                        canvas[cy][cx] = 1
                last = point
        pen += advance


def write_png(path, canvas, zoom):
    height, width = len(canvas) * zoom, len(canvas[0]) * zoom
    raw = bytearray()
    for row in canvas:
        line = bytearray([0])
        for v in row:
            line += (b'\x00' if v else b'\xff') * zoom
        raw += bytes(line) * zoom

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw))) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def preview(path):
    canvas = [[0] * 640 for _ in range(300)]
    printable = "".join(chr(c) for c in range(32, 127))
    draw_text(canvas, 2, 2, printable[:48], 4, 4, 4, 4)
    draw_text(canvas, 2, 14, printable[48:], 4, 4, 4, 4)
    draw_text(canvas, 2, 28, "HALL OF FAME  TILES LEFT  EXCHANGE  QUIT HINT OPTIONS YES NO PASS 0123456789", 4, 4, 4, 4)
    draw_text(canvas, 2, 42, "** MESSAGE BOX **  Tiles Left: 106  Want A New Game ?", 5, 4, 5, 4)
    draw_text(canvas, 2, 58, "Player #1  COMPUTER  Enter Names of Players :", 7, 4, 7, 4)
    draw_text(canvas, 2, 80, " 0123 -0025 0789", 12, 5, 7, 2)
    draw_text(canvas, 2, 120, "<S>tart  <I>nstructions  <A>bout  <E>xit  quick jumping gravy", 16, 10, 20, 10)
    draw_text(canvas, 2, 145, "Korvelin", 8, 1, 12, 1)
    draw_text(canvas, 330, 150, "version 1.2", 3, 1, 5, 1)
    draw_text(canvas, 330, 210, "K O R V E L I N", 10, 4, 10, 4)
    draw_text(canvas, 330, 245, "Any suggestions are welcomed !!", 6, 4, 6, 4)
    write_png(path, canvas, 2)


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    with open(os.path.join(root, "data", "STROKE.FNT"), "w", newline="\n") as f:
        f.write(font_text())
    if len(sys.argv) == 3 and sys.argv[1] == "--preview":
        preview(sys.argv[2])


if __name__ == "__main__":
    main()
