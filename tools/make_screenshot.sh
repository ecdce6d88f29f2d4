#!/bin/bash
# Makes the software centres' screenshot of the game screen with the
# headless twin: a player and a computer opponent, a minute into the game,
# when the player's turn has come.
# Usage: make_screenshot.sh KORVELIN_SIM [OUTPUT.png]
# (default desktop/screenshots/korvelin-game.png)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
sim="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
output="${2:-$root/desktop/screenshots/korvelin-game.png}"
output="$(cd "$(dirname "$output")" && pwd)/$(basename "$output")"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$root"/data/* "$work"/
cat >"$work/script.txt" <<'SCRIPT'
expect-text <S>tart  <I>nstructions  <A>bout  <E>xit
key s
expect-text Enter Names of Players :
type anna
key Enter
type comp1
key Enter
key Enter
expect-text ANNA
wait 60000
shot game.png
end
SCRIPT
status=0
(cd "$work" && "$sim" --script script.txt --start "2026-05-04 10:11:12.13") || status=$?
if [ "$status" != 123 ] || [ ! -s "$work/game.png" ]; then
    echo "make_screenshot.sh: the run ended with $status and no picture" >&2
    exit 1
fi
# The picture has at most 16 colours: written again with a palette, it is
# a small part of the size, with the same pixels.
python3 - "$work/game.png" "$output" <<'PYTHON'
import struct
import sys
import zlib

data = open(sys.argv[1], "rb").read()
pos, idat, header = 8, b"", None
while pos < len(data):
    length, kind = struct.unpack(">I4s", data[pos:pos + 8])
    if kind == b"IHDR":
        header = struct.unpack(">IIBBBBB", data[pos + 8:pos + 8 + length])
    elif kind == b"IDAT":
        idat += data[pos + 8:pos + 8 + length]
    pos += 12 + length
width, height, depth, colour, _, _, interlace = header
assert (depth, colour, interlace) == (8, 2, 0), "the twin writes 8-bit RGB"
raw = zlib.decompress(idat)
stride = 1 + width * 3
assert all(raw[y * stride] == 0 for y in range(height)), "unfiltered rows"
palette, rows = [], bytearray()
for y in range(height):
    rows.append(0)
    for x in range(width):
        at = y * stride + 1 + x * 3
        rgb = raw[at:at + 3]
        if rgb not in palette:
            palette.append(rgb)
        rows.append(palette.index(rgb))
assert len(palette) <= 256


def chunk(kind, body):
    return (struct.pack(">I", len(body)) + kind + body +
            struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))


with open(sys.argv[2], "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n")
    f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0)))
    f.write(chunk(b"PLTE", b"".join(palette)))
    f.write(chunk(b"IDAT", zlib.compress(bytes(rows), 9)))
    f.write(chunk(b"IEND", b""))
PYTHON
