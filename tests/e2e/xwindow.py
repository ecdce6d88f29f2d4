# SPDX-License-Identifier: GPL-3.0-or-later
"""The real game's window on a private Xvfb server, seen and driven from
outside: xdotool for the pointer and the keys, ImageMagick's import for the
picture. Pictures are compared as the game's 640 x 480 pixels, 3 bytes each
(red, green, blue), whatever whole factor the window is scaled by."""
import os
import shutil
import subprocess
import tempfile
import time

from harness import read_png  # noqa: F401 (the scripts read pictures through here too)

WIDTH, HEIGHT = 640, 480
TOOLS = ("Xvfb", "xdotool", "import")


def missing_tools():
    return [t for t in TOOLS if shutil.which(t) is None]


class Server:
    """An Xvfb server of its own; DISPLAY is set for the children."""

    def __init__(self, width=1280, height=1024):
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        with os.fdopen(read, "rb") as f:
            while not number.endswith(b"\n"):
                c = f.read(1)
                if not c:
                    break
                number += c
        if not number.strip():
            self.stop()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number.decode().strip()
        os.environ["DISPLAY"] = self.display

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait()


def run(*args, timeout=20):
    return subprocess.run(args, capture_output=True, timeout=timeout).stdout.decode()


def find_window(process, timeout=20):
    """The id of the window named Korvelin, once it is mapped; None when the
    process ends or the time is up first."""
    end = time.monotonic() + timeout
    while time.monotonic() < end and process.poll() is None:
        found = run("xdotool", "search", "--onlyvisible", "--name", "^Korvelin$").split()
        if found:
            return found[0]
        time.sleep(0.02)
    return None


class Window:
    def __init__(self, wid):
        self.id = wid
        self.locate()

    def locate(self):
        """Place on the screen, size, scale and the picture's offset inside
        the window."""
        shell = dict(line.split("=", 1) for line in
                     run("xdotool", "getwindowgeometry", "--shell", self.id).split())
        self.x, self.y = int(shell["X"]), int(shell["Y"])
        self.width, self.height = int(shell["WIDTH"]), int(shell["HEIGHT"])
        self.scale = max(1, min(self.width // WIDTH, self.height // HEIGHT))
        self.left = (self.width - WIDTH * self.scale) // 2
        self.top = (self.height - HEIGHT * self.scale) // 2

    def screen_point(self, x, y):
        """The window point in the middle of game pixel (x, y)."""
        return (self.left + x * self.scale + self.scale // 2,
                self.top + y * self.scale + self.scale // 2)

    def picture(self):
        """The game's picture as 640 x 480 x 3 bytes: the top-left pixel of
        every scale x scale block. None when the window cannot be read."""
        p = subprocess.run(["import", "-window", self.id, "-depth", "8", "ppm:-"],
                           capture_output=True, timeout=20)
        if p.returncode != 0:
            return None
        width, height, pixels = read_ppm(p.stdout)
        if width < self.left + WIDTH * self.scale or height < self.top + HEIGHT * self.scale:
            return None
        s = self.scale
        out = bytearray()
        for y in range(HEIGHT):
            start = ((self.top + y * s) * width + self.left) * 3
            row = pixels[start:start + WIDTH * s * 3]
            if s == 1:
                out += row
            else:
                out += b"".join(row[k:k + 3] for k in range(0, WIDTH * s * 3, 3 * s))
        return bytes(out)

    def move(self, x, y):
        sx, sy = self.screen_point(x, y)
        run("xdotool", "mousemove", "--window", self.id, str(sx), str(sy))

    def press(self, x=None, y=None, hold=0.2):
        """A left click held for a person's moment: the game polls the
        buttons, and a dropped tile is seen only at the end of a frame."""
        if x is not None:
            self.move(x, y)
            time.sleep(0.05)
        run("xdotool", "mousedown", "1")
        time.sleep(hold)
        run("xdotool", "mouseup", "1")

    def click(self, x=None, y=None, then=None):
        """A person's quick click: the press and the release back to back,
        as a touchpad's tap gives them; with then, the pointer moves on to
        that point right after."""
        args = ["xdotool"]
        if x is not None:
            sx, sy = self.screen_point(x, y)
            args += ["mousemove", "--window", self.id, str(sx), str(sy)]
        args += ["click", "1"]
        if then is not None:
            tx, ty = self.screen_point(*then)
            args += ["mousemove", "--window", self.id, str(tx), str(ty)]
        run(*args)

    def key(self, name):
        run("xdotool", "key", "--clearmodifiers", name)

    def focus(self):
        run("xdotool", "windowfocus", "--sync", self.id)

    def enter_names(self, names, delay=60):
        """At the entry of names: each typed a key every delay ms and ended
        with Return, then the entry ended with one more."""
        for name in names:
            run("xdotool", "type", "--delay", str(delay), name)
            self.key("Return")
        self.key("Return")

    def leave_title(self, process, timeout=20):
        """E at the title until the program ends or timeout seconds pass:
        the title empties the keyboard before it waits for a letter, so a
        key given before that is lost."""
        end = time.monotonic() + timeout
        while process.poll() is None and time.monotonic() < end:
            self.focus()
            self.key("e")
            time.sleep(0.5)


def read_ppm(data):
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    pos += 1
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError("not an 8-bit PPM")
    return int(fields[1]), int(fields[2]), data[pos:]


def write_ppm(path, picture, width=WIDTH, height=HEIGHT):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height) + picture)


def region(picture, x1, y1, x2, y2):
    """The pixels of the rectangle, both corners included."""
    return b"".join(picture[(y * WIDTH + x1) * 3:(y * WIDTH + x2 + 1) * 3]
                    for y in range(y1, y2 + 1))


def differing_pixels(a, b):
    return sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])


def wait_for(window, test, timeout, pause=0.05, before=None):
    """Takes pictures until test(picture) holds; the last picture, and
    whether it held. before() runs before each picture."""
    end = time.monotonic() + timeout
    picture = None
    while True:
        if before is not None:
            before()
        picture = window.picture() or picture
        if picture is not None and test(picture):
            return picture, True
        if time.monotonic() > end:
            return picture, False
        time.sleep(pause)


def scratch_folder():
    return tempfile.mkdtemp(prefix="korvelin-window-")
