#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""From a key pressed to the changed picture on the screen, in the real game.

Runs korvelin_latency (the game built with latency stamps, from
tools/bench) in a scratch folder with copies of the data files, on a private
Xvfb server, and sends keys and clicks through the XTest extension:

  title          A (the About screen appears), then E (the title again)
  title idle     the same after the title has idled some seconds untouched,
                 when the waits are at their longest
  options key    in a human turn's options box, S (the speed button is
                 pressed and the next speed shown)
  options click  the same with a click on the speed button

so many rounds of each. Each send time is taken here just before the key or
button goes to the server; the game stamps when its event loop took it and
when each frame went out, on the same steady clock. Reported, as p50 / p99
/ worst:

  taken     sent -> the game's event pump has it
  first     sent -> the first frame with a changed picture
  complete  sent -> the last frame of what the key or click brings about
  present   how long presenting one frame took, over every frame

    tools/measure/measure_latency.py [KORVELIN_LATENCY [ROUNDS]]

The game gets SDL's dummy audio driver unless SDL_AUDIODRIVER says
otherwise, so that its speaker is open as on a machine with a sound card.
"""
import ctypes
import ctypes.util
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(HERE, "tests", "e2e"))
import xwindow as xw  # noqa: E402

# Longer than the game takes to reach its longest waits.
IDLE_SECONDS = 4


def monotonic_us():
    return time.clock_gettime_ns(time.CLOCK_MONOTONIC) // 1000


class XTest:
    """Keys sent straight through the XTest extension: no helper process
    between the time taken and the key leaving for the server."""

    def __init__(self, display):
        self.x = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XStringToKeysym.restype = ctypes.c_ulong
        self.x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_int, ctypes.c_ulong]
        self.dpy = self.x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError("no connection to " + display)

    def key(self, name):
        """Presses and releases the key; returns when the press was sent."""
        code = self.x.XKeysymToKeycode(self.dpy, self.x.XStringToKeysym(name.encode()))
        sent = monotonic_us()
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 1, 0)
        self.x.XFlush(self.dpy)
        time.sleep(0.03)
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 0, 0)
        self.x.XFlush(self.dpy)
        return sent

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.dpy, -1, x, y, 0)
        self.x.XFlush(self.dpy)

    def click(self):
        """Presses and releases the left button; returns when the press was
        sent."""
        sent = monotonic_us()
        self.xtst.XTestFakeButtonEvent(self.dpy, 1, 1, 0)
        self.x.XFlush(self.dpy)
        time.sleep(0.03)
        self.xtst.XTestFakeButtonEvent(self.dpy, 1, 0, 0)
        self.x.XFlush(self.dpy)
        return sent


def spread(values):
    if not values:
        return "no samples"
    values = sorted(values)
    at = lambda share: values[round(share * (len(values) - 1))]
    return (f"p50 {at(0.5) / 1000:6.2f} ms   p99 {at(0.99) / 1000:6.2f} ms   "
            f"worst {values[-1] / 1000:6.2f} ms   ({len(values)} samples)")


def main():
    game_path = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                                os.path.join(HERE, "build", "tools", "bench", "korvelin_latency"))
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 50
    idle_rounds = max(1, rounds // 10)
    for tool in ("Xvfb", "xdotool"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is not installed")
    work = tempfile.mkdtemp()
    folder = os.path.join(work, "play")
    shutil.copytree(os.path.join(HERE, "data"), folder)
    server = xw.Server()
    display = server.display
    env = dict(os.environ)
    env.setdefault("SDL_AUDIODRIVER", "dummy")
    stamps_path = os.path.join(work, "stamps")
    game = None
    try:
        with open(stamps_path, "w") as stamps:
            game = subprocess.Popen([game_path], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=stamps)
        window = xw.find_window(game)
        if window is None:
            sys.exit("no window named Korvelin")
        subprocess.run(["xdotool", "mousemove", "--window", window, "700", "500"], env=env)
        subprocess.run(["xdotool", "windowfocus", window], env=env)
        time.sleep(3)  # the start-up pass times the machine before the title
        xtest = XTest(display)
        sent = []  # (phase, time)
        for _ in range(rounds):
            for key in ("a", "e"):
                sent.append(("title", xtest.key(key)))
                time.sleep(0.4)
        for _ in range(idle_rounds):
            for key in ("a", "e"):
                time.sleep(IDLE_SECONDS)
                sent.append(("title idle", xtest.key(key)))
                time.sleep(0.4)
        # A game of two humans; its first turn's options box.
        subprocess.run(["xdotool", "key", "--delay", "80", "s"])
        time.sleep(1)
        subprocess.run(["xdotool", "type", "--delay", "80", "alice"])
        subprocess.run(["xdotool", "key", "Return"])
        subprocess.run(["xdotool", "type", "--delay", "80", "bob"])
        subprocess.run(["xdotool", "key", "--delay", "80", "Return", "Return"])
        time.sleep(5)
        subprocess.run(["xdotool", "key", "o"])
        time.sleep(1)
        for _ in range(rounds):
            sent.append(("options key", xtest.key("s")))
            time.sleep(0.4)
        place = xw.Window(window)
        # The middle of the speed button, picture pixel (473, 435).
        xtest.move(place.x + place.left + 473 * place.scale, place.y + place.top + 435 * place.scale)
        time.sleep(0.3)
        for _ in range(rounds):
            sent.append(("options click", xtest.click()))
            time.sleep(0.4)
        time.sleep(0.3)
    finally:
        if game is not None and game.poll() is None:
            game.kill()
            game.wait()
        server.stop()

    inputs, presents = [], []
    with open(stamps_path) as f:
        for line in f:
            parts = line.split()
            if len(parts) < 4 or parts[0] != "stamp":
                continue
            if parts[1] == "input":
                inputs.append(int(parts[2]))
            elif parts[1] == "present":
                took = int(parts[4]) if len(parts) > 4 else 0
                presents.append((int(parts[2]), parts[3] == "picture", took))
    shutil.rmtree(work, ignore_errors=True)

    for phase in ("title", "title idle", "options key", "options click"):
        taken, first, complete = [], [], []
        times = [t for p, t in sent if p == phase]
        for i, s in enumerate(times):
            following = times[i + 1] if i + 1 < len(times) else s + 400000
            took = [t for t in inputs if s <= t < following]
            if took:
                taken.append(took[0] - s)
            frames = [t for t, picture, _ in presents if picture and s <= t < following]
            if frames:
                first.append(frames[0] - s)
                complete.append(frames[-1] - s)
        print(f"{phase}: sent {len(times)}, taken {len(taken)}, "
              f"with a changed picture {len(first)}")
        print("  taken:    ", spread(taken))
        print("  first:    ", spread(first))
        print("  complete: ", spread(complete))
    print("every frame presented:", spread([took for _, _, took in presents]))


if __name__ == "__main__":
    main()
