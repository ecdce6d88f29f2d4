# SPDX-License-Identifier: GPL-3.0-or-later
"""What the end-to-end scripts share: the checks a script makes and their
report, the skip that CTest counts as a skip, the PNG pictures of the
twin and the window, and a process's memory as /proc tells it."""
import struct
import sys
import zlib

# CTest's SKIP_RETURN_CODE for every end-to-end test: a script that cannot
# run here (a tool missing, the real game not built) says so with it
# instead of passing.
SKIP = 77


class Checks:
    """The failed checks of one script, reported at its end under its name."""

    def __init__(self, name):
        self.name = name
        self.failures = []
        self.skipped = []

    def check(self, cond, text):
        """Notes text as a failure unless cond holds; returns cond."""
        if not cond:
            self.failures.append(text)
        return cond

    def skip_part(self, text):
        """A part of the script that cannot run here; the rest still counts."""
        self.skipped.append(text)

    def report(self):
        """Prints every skipped part and failure and the verdict; the exit
        status for sys.exit."""
        for s in self.skipped:
            print("SKIP:", s)
        for f in self.failures:
            print("FAIL:", f)
        print(f"{self.name}: {'failed' if self.failures else 'passed'}")
        return 1 if self.failures else 0


def skip(name, why):
    """The exit status of a script that cannot run here, after saying why."""
    print(f"{name}: skipped: {why}")
    return SKIP


def process_kib(pid, field, listing="status"):
    """A size in KiB from /proc/PID/LISTING: the line that starts with
    field and a colon (VmHWM or VmRSS of status, Pss of smaps_rollup);
    None when the process or the line is not there."""
    try:
        with open(f"/proc/{pid}/{listing}") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


# ---- PNG ---------------------------------------------------------------------

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def read_png(path):
    """An 8-bit RGB, RGBA or palette PNG, not interlaced, as (width, height,
    RGB bytes, 3 a pixel, row after row)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != PNG_SIGNATURE:
        raise ValueError(f"{path} is no PNG")
    pos, idat, header, palette = 8, b"", None, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    if header is None:
        raise ValueError(f"{path} has no header")
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 3, 6) or interlace != 0:
        raise ValueError(f"{path}: unsupported PNG kind")
    channels = {2: 3, 3: 1, 6: 4}[colour]
    raw = zlib.decompress(idat)
    stride = width * channels
    previous = bytearray(stride)
    rows = []
    pos = 0
    for _ in range(height):
        kind = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride if kind else 0):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else b if pb <= pc else c
                line[i] = (line[i] + pred) & 255
        rows.append(bytes(line))
        previous = line
    if channels == 3:
        return width, height, b"".join(rows)
    if channels == 1:
        return width, height, b"".join(palette[i * 3:i * 3 + 3] for row in rows for i in row)
    rgb = bytearray()
    for row in rows:
        for i in range(0, stride, 4):
            rgb += row[i:i + 3]
    return width, height, bytes(rgb)


def write_png(path, width, height, rgb, level=9):
    """RGB bytes, 3 a pixel, as an 8-bit RGB PNG without filters."""
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body)))
    stride = 3 * width
    raw = b"".join(b"\0" + rgb[y * stride:(y + 1) * stride] for y in range(height))
    with open(path, "wb") as f:
        f.write(PNG_SIGNATURE)
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, level)))
        f.write(chunk(b"IEND", b""))
