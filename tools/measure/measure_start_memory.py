#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Figures of the real game and its headless twin, measured, not tested:

- start: from the launch of the real game on a private Xvfb server to the
  title menu's last line on the screen (the delay calibration included),
  seen by reading that part of the window about every millisecond and
  comparing it with the twin's picture of the title;
- memory: the peak resident size (VmHWM) of the real game at the title and
  after a while of a computer game, and of the twin over a whole game of
  two computer opponents, from the title to the exit.

Usage: measure_start_memory.py BUILD_FOLDER [RUNS]"""
import ctypes
import ctypes.util
import os
import shutil
import subprocess
import sys
import tempfile
import time

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
sys.path.insert(0, os.path.join(root, "tests", "e2e"))
import harness  # noqa: E402
import simrun  # noqa: E402
import xwindow as xw  # noqa: E402

TITLE = "<S>tart  <I>nstructions  <A>bout  <E>xit"
# The title menu's last line, written at (145, 370).
LINE = (145, 370, 500, 392)
SOLO = [f"expect-text {TITLE}", "key s", "expect-text Enter Names of Players :",
        "type comp1", "key Enter", "type comp2", "key Enter", "key Enter",
        # This start's game reaches its hall of fame after 338 virtual seconds.
        "wait 400000", "key f", "expect-text Want A New Game ?", "key n",
        f"expect-text {TITLE}"]


class Grabber:
    """Reads window pixels straight from the X server: far faster than a
    screenshot program, so the moment the title shows is seen closely."""

    def __init__(self, display):
        name = ctypes.util.find_library("X11") or "libX11.so.6"
        x = ctypes.cdll.LoadLibrary(name)
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XGetImage.restype = ctypes.c_void_p
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XGetPixel.restype = ctypes.c_ulong
        x.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        x.XDestroyImage.argtypes = [ctypes.c_void_p]
        # A window that goes away mid-read is no reason to stop.
        self.handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(
            lambda d, e: 0)
        x.XSetErrorHandler(self.handler)
        self.x = x
        self.display = x.XOpenDisplay(display.encode())

    def region(self, window, scale, box):
        """Game pixels of box as bytes, or None."""
        x1, y1, x2, y2 = box
        image = self.x.XGetImage(self.display, int(window), x1 * scale, y1 * scale,
                                 (x2 - x1 + 1) * scale, (y2 - y1 + 1) * scale,
                                 0xFFFFFFFF, 2)
        if not image:
            return None
        out = bytearray()
        for y in range(y2 - y1 + 1):
            for x in range(x2 - x1 + 1):
                p = self.x.XGetPixel(image, x * scale, y * scale)
                out += bytes(((p >> 16) & 255, (p >> 8) & 255, p & 255))
        self.x.XDestroyImage(image)
        return bytes(out)


def peak_kb(pid):
    """The peak resident size of process pid, KiB; None once it ended."""
    return harness.process_kib(pid, "VmHWM")


def start_once(game, folder, grabber, want):
    launch = time.monotonic()
    p = subprocess.Popen([game], cwd=folder, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL, env=dict(os.environ, SDL_AUDIODRIVER="dummy"))
    window = xw.find_window(p, 20)
    shown = time.monotonic() - launch
    title = None
    if window is not None:
        scale = xw.Window(window).scale
        end = time.monotonic() + 20
        while time.monotonic() < end:
            before = time.monotonic()
            if grabber.region(window, scale, LINE) == want:
                title = before - launch
                break
    at_title = peak_kb(p.pid)
    return p, window, shown, title, at_title


def solo_game(p, window):
    """Two computer opponents for a while: the game screen at work."""
    w = xw.Window(window)
    w.focus()
    w.key("s")
    time.sleep(0.5)
    w.enter_names(("comp1", "comp2"), delay=30)
    peak = 0
    for _ in range(40):
        time.sleep(0.5)
        peak = max(peak, peak_kb(p.pid) or 0)
    return peak


def twin_peak(sim, source):
    """The peak resident size of the twin, read from /proc while it idles at
    the title after the game until its limit passes. (The rusage of a child
    of this script would count the script's own memory, inherited by the
    fork before the twin's exec.)"""
    folder = simrun.play_folder(source, tempfile.mkdtemp(prefix="korvelin-measure-"))
    with open(os.path.join(folder, "solo.txt"), "w") as f:
        f.write("\n".join(SOLO) + "\n")
    results = {}
    for name, extra in (("without trace or record", []),
                        ("with trace and record", ["--trace", "t.jsonl", "--record", "r.jsonl"])):
        p = subprocess.Popen([sim, "--script", "solo.txt", "--start", "2026-03-14 15:09:26.53",
                              "--limit", "36000"] + extra, cwd=folder, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        peak = None
        while p.poll() is None:
            peak = peak_kb(p.pid) or peak
        results[name] = (p.wait(), peak)
    shutil.rmtree(folder, ignore_errors=True)
    return results


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build"))
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    game, sim = os.path.join(build, "korvelin"), os.path.join(build, "korvelin-sim")
    source = os.path.abspath(root)

    work = tempfile.mkdtemp(prefix="korvelin-measure-")
    folder = simrun.play_folder(source, work)
    twin = simrun.run(sim, folder, [f"expect-text {TITLE}", "wait 300", "shot title.png", "end"])
    want = xw.region(xw.read_png(os.path.join(folder, "title.png"))[2], *LINE)

    print("headless twin, a whole game of two computer opponents:")
    for name, (status, kb) in twin_peak(sim, source).items():
        figure = "not read" if kb is None else f"{kb / 1024:.1f} MB"
        print(f"  peak resident {figure} {name} (exit status {status}, 124 the limit at the title)")
    if twin.status != 123:
        print("the twin did not reach the title:", twin.stderr)
        return 1

    for screen in ("1280x1024", "2560x2048"):
        server = xw.Server(*map(int, screen.split("x")))
        grabber = Grabber(server.display)
        starts, titles, peaks = [], [], []
        playing = None
        for run in range(runs):
            p, window, shown, title, at_title = start_once(game, folder, grabber, want)
            starts.append(shown)
            titles.append(title)
            peaks.append(at_title)
            if run == runs - 1 and window is not None:
                playing = solo_game(p, window)
            p.kill()
            p.wait()
        server.stop()
        print(f"real game on a {screen} screen:")
        ok = [t for t in titles if t is not None]
        print("  window shown after " + ", ".join(f"{s:.3f}" for s in starts) + " s")
        print("  title menu drawn after " + ", ".join(
            "never" if t is None else f"{t:.3f}" for t in titles) + " s"
              + (f" (median {sorted(ok)[len(ok) // 2]:.3f} s)" if ok else ""))
        print("  peak resident at the title: " + ", ".join(
            f"{k / 1024:.1f}" for k in peaks if k) + " MB")
        if playing:
            print(f"  peak resident after 20 s of a computer game: {playing / 1024:.1f} MB")
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
