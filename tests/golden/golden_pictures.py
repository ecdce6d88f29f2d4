#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Golden pictures: each script in scripts/ runs korvelin-sim in a fresh play
folder from one fixed start, and the picture at its end must equal
expected/NAME.png pixel for pixel.

    golden_pictures.py check SIM OUTDIR    compare; on a mismatch the actual
                                           picture, the expected one and a map
                                           of the differing pixels go to OUTDIR
    golden_pictures.py regenerate SIM      rewrite expected/ from the sim

The sim writes its pictures uncompressed; the expected ones are the same
pixels recompressed, so that they stay small in the source tree."""
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import harness  # noqa: E402
import simrun  # noqa: E402
import xwindow  # noqa: E402
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
SCRIPTS = os.path.join(HERE, "scripts")
EXPECTED = os.path.join(HERE, "expected")
START = "2026-05-04 10:11:12.13"
WIDTH, HEIGHT = xwindow.WIDTH, xwindow.HEIGHT
SHOWN_PIXELS = 8

# Palette entries 0..15 look through these colour registers.
ENTRY_REGISTER = [0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63]


# ---- PNG, 8-bit RGB ---------------------------------------------------------

def read_png(path):
    """The pixels of a 640 x 480 PNG as one bytes object, 3 bytes a pixel."""
    width, height, pixels = harness.read_png(path)
    if (width, height) != (WIDTH, HEIGHT):
        raise ValueError(f"{path} is {width} x {height}, not {WIDTH} x {HEIGHT}")
    return pixels


def write_png(path, pixels):
    harness.write_png(path, WIDTH, HEIGHT, pixels)


# ---- A run of the sim -------------------------------------------------------

def ega_register(n):
    """The EGA colour that register n holds before anything is written."""
    def level(high, low):
        return ((n >> high) & 1) * 42 + ((n >> low) & 1) * 21
    return [level(2, 5), level(1, 4), level(0, 3)]


def palette_from_trace(path):
    """The 16 entries' colours as the sim turns them into RGB, after every
    colour register written in the run."""
    registers = [ega_register(n) for n in range(64)]
    with open(path) as f:
        for line in f:
            event = json.loads(line)
            if event["ev"] == "palette":
                registers[event["register"]] = event["rgb"]
    return [tuple((v << 2) | (v >> 4) for v in registers[r]) for r in ENTRY_REGISTER]


def run_script(sim, name, work):
    """Runs scripts/NAME.txt; returns (pixels, palette) of its final picture."""
    folder = os.path.join(work, name)
    os.makedirs(folder)
    # The script's own data files (scripts/NAME.data/), then the installed ones.
    own = os.path.join(SCRIPTS, name + ".data")
    if os.path.isdir(own):
        for data_file in os.listdir(own):
            shutil.copy(os.path.join(own, data_file), folder)
    simrun.play_folder(SOURCE, folder)
    shot, trace = os.path.join(work, name + ".png"), os.path.join(work, name + ".trace")
    p = subprocess.run([sim, "--script", os.path.join(SCRIPTS, name + ".txt"), "--start", START,
                        "--trace", trace, "--final-shot", shot, "--limit", "600"],
                       cwd=folder, stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
    if p.returncode != 123:
        raise RuntimeError(f"{name}: the script did not reach its end (exit status "
                           f"{p.returncode}): {p.stderr.decode(errors='replace').strip()}")
    return read_png(shot), palette_from_trace(trace)


def script_names():
    return sorted(n[:-4] for n in os.listdir(SCRIPTS) if n.endswith(".txt"))


# ---- Comparing --------------------------------------------------------------

def colour_name(rgb, palette):
    entries = [str(i) for i, c in enumerate(palette) if c == rgb]
    where = f"entry {'/'.join(entries)}" if entries else "no palette entry"
    return f"{where} #{rgb[0]:02x}{rgb[1]:02x}{rgb[2]:02x}"


def differences(expected, actual):
    """(x, y) of every pixel that differs, row by row."""
    found = []
    stride = 3 * WIDTH
    for y in range(HEIGHT):
        a, b = expected[y * stride:(y + 1) * stride], actual[y * stride:(y + 1) * stride]
        if a != b:
            found += [(x, y) for x in range(WIDTH) if a[3 * x:3 * x + 3] != b[3 * x:3 * x + 3]]
    return found


def difference_map(expected, differing):
    """The expected picture dimmed, with the differing pixels in white."""
    picture = bytearray(v // 4 for v in expected)
    for x, y in differing:
        at = 3 * (y * WIDTH + x)
        picture[at:at + 3] = b"\xff\xff\xff"
    return bytes(picture)


def pixel(pixels, x, y):
    at = 3 * (y * WIDTH + x)
    return tuple(pixels[at:at + 3])


def check(sim, outdir):
    os.makedirs(outdir, exist_ok=True)
    failures = []
    names = script_names()
    stale = sorted(set(n[:-4] for n in os.listdir(EXPECTED) if n.endswith(".png")) - set(names))
    for name in stale:
        failures.append(f"{name}: expected/{name}.png has no script")
    with tempfile.TemporaryDirectory(prefix="korvelin-golden-") as work:
        for name in names:
            for old in (".png", ".expected.png", ".diff.png"):
                if os.path.exists(os.path.join(outdir, name + old)):
                    os.remove(os.path.join(outdir, name + old))
            expected_path = os.path.join(EXPECTED, name + ".png")
            try:
                actual, palette = run_script(sim, name, work)
            except RuntimeError as e:
                failures.append(str(e))
                continue
            if not os.path.exists(expected_path):
                write_png(os.path.join(outdir, name + ".png"), actual)
                failures.append(f"{name}: no expected picture; the actual one is "
                                f"{os.path.join(outdir, name + '.png')}")
                continue
            expected = read_png(expected_path)
            if expected == actual:
                continue
            differing = differences(expected, actual)
            xs, ys = [x for x, _ in differing], [y for _, y in differing]
            write_png(os.path.join(outdir, name + ".png"), actual)
            shutil.copy(expected_path, os.path.join(outdir, name + ".expected.png"))
            write_png(os.path.join(outdir, name + ".diff.png"), difference_map(expected, differing))
            lines = [f"{name}: {len(differing)} pixels differ, within "
                     f"({min(xs)}, {min(ys)}) - ({max(xs)}, {max(ys)}); actual, expected "
                     f"and difference map in {outdir}/{name}.png, .expected.png, .diff.png"]
            for x, y in differing[:SHOWN_PIXELS]:
                lines.append(f"    ({x}, {y}) expected {colour_name(pixel(expected, x, y), palette)}"
                             f", actual {colour_name(pixel(actual, x, y), palette)}")
            failures.append("\n".join(lines))
    for f in failures:
        print("FAIL:", f)
    if failures:
        print("If a picture is meant to change: tools/generate/regenerate_golden.sh, "
              "then look at the new pictures before committing them.")
        return 1
    print(f"golden pictures: all {len(names)} as expected")
    return 0


def regenerate(sim):
    with tempfile.TemporaryDirectory(prefix="korvelin-golden-") as work:
        for name in script_names():
            actual, _ = run_script(sim, name, work)
            path = os.path.join(EXPECTED, name + ".png")
            # An unchanged picture keeps its file, whatever zlib would make of it now.
            if os.path.exists(path) and read_png(path) == actual:
                print(f"unchanged  {path}")
                continue
            write_png(path, actual)
            print(f"written    {path}")
    return 0


def main(argv):
    if len(argv) == 4 and argv[1] == "check":
        return check(os.path.abspath(argv[2]), os.path.abspath(argv[3]))
    if len(argv) == 3 and argv[1] == "regenerate":
        return regenerate(os.path.abspath(argv[2]))
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
