# SPDX-License-Identifier: GPL-3.0-or-later
"""A small scripted seat of a room: it speaks the room protocol (docs/protocol.md)
over a WebSocket on loopback, keeps the picture the server sends, and sends
input. The end-to-end tests, the load test and the proxy test share it."""

import asyncio
import json
import struct
import time
import urllib.request
import zlib

import websockets

WIDTH, HEIGHT = 640, 480
HELLO, KEY, MOVE, PRESS, RELEASE, SEATS, PING = 1, 2, 3, 4, 5, 6, 7
FRAME, PALETTE, POINTER, TONE, CONSOLE, DISPLAY, KEYS = 1, 2, 3, 4, 5, 6, 7


def post(base, path, origin=None):
    """POST to the server; (status, body bytes)."""
    request = urllib.request.Request(base + path, method="POST", data=b"",
                                     headers={"Origin": origin or base.rstrip("/")})
    try:
        with urllib.request.urlopen(request, timeout=10) as answer:
            return answer.status, answer.read()
    except urllib.error.HTTPError as error:
        return error.code, error.read()


def create_room(base):
    """A new room: (code, host token)."""
    status, body = post(base, "/rooms/new")
    assert status == 200, (status, body)
    code = json.loads(body)["code"]
    status, body = post(base, "/r/%s/create" % code)
    assert status == 200, (status, body)
    return code, json.loads(body)["token"]


def apply_frame(pixels, payload):
    """Writes a frame's rectangles into the picture; the number of pixels."""
    raw = zlib.decompress(payload)
    at = 0
    count = 0
    while at < len(raw):
        x, y, w, h = struct.unpack_from("<HHHH", raw, at)
        at += 8
        assert x + w <= WIDTH and y + h <= HEIGHT, (x, y, w, h)
        for row in range(h):
            start = (y + row) * WIDTH + x
            pixels[start:start + w] = raw[at:at + w]
            at += w
        count += w * h
    return count


class Seat:
    """One browser's worth of a room."""

    def __init__(self, base, code, token="", origin=None):
        self.url = base.replace("http://", "ws://").rstrip("/") + "/r/%s/ws" % code
        self.origin = origin or base.rstrip("/")
        self.token = token
        self.pixels = bytearray(WIDTH * HEIGHT)
        self.palette = bytes(48)
        self.pointer = (0, 0, 0)
        self.console = ""
        self.display = 0
        self.seat = 0
        self.welcomed = False
        self.keys = None
        self.room = None
        self.state = {}
        self.ended = None
        self.closed = None
        self.fault = None
        self.bytes = 0
        self.frames = 0
        self.last_frame = 0.0
        self.changed = asyncio.Event()
        self.ws = None
        self.reader = None

    async def join(self):
        self.ws = await websockets.connect(self.url, origin=self.origin, max_size=1 << 22,
                                           compression=None, open_timeout=10)
        await self.ws.send(bytes([HELLO]) + self.token.encode())
        self.reader = asyncio.create_task(self._read())
        # A seat's first picture is the whole one (a watcher's too: seat 0).
        await self.wait_for(lambda: (self.welcomed and self.frames) or self.closed, 10)
        return self

    async def _read(self):
        try:
            async for message in self.ws:
                if isinstance(message, str):
                    self.bytes += len(message.encode())
                    self._text(json.loads(message))
                else:
                    self.bytes += len(message)
                    self._binary(message)
                self.changed.set()
        except websockets.ConnectionClosed:
            pass
        except Exception as error:  # a message this client cannot read
            self.fault = repr(error)
            await self.ws.close()
        self.closed = (self.ws.close_code, self.ws.close_reason)
        self.changed.set()

    def _text(self, message):
        kind = message["t"]
        if kind == "welcome":
            self.welcomed = True
            self.seat = message["seat"]
            self.token = message["token"]
            self.room = message["room"]
        elif kind == "room":
            self.state = message
        elif kind == "end":
            self.ended = message

    def _binary(self, message):
        kind, payload = message[0], message[1:]
        if kind == FRAME:
            apply_frame(self.pixels, payload)
            self.frames += 1
            self.last_frame = time.monotonic()
        elif kind == PALETTE:
            self.palette = bytes(payload)
        elif kind == POINTER:
            self.pointer = struct.unpack("<HHB", payload)
        elif kind == CONSOLE:
            self.console = payload.decode("utf-8")
        elif kind == DISPLAY:
            self.display = payload[0]
        elif kind == KEYS:
            # The longest name, the name's number, the letters offered.
            self.keys = (payload[0], payload[1], bytes(payload[2:]))

    async def wait_for(self, condition, seconds):
        """Waits until condition() holds; False when the time ran out."""
        end = time.monotonic() + seconds
        while not condition():
            left = end - time.monotonic()
            if left <= 0:
                return False
            self.changed.clear()
            try:
                await asyncio.wait_for(self.changed.wait(), min(left, 0.5))
            except asyncio.TimeoutError:
                pass
        return True

    async def send(self, data):
        await self.ws.send(bytes(data))

    async def key(self, char):
        await self.send(struct.pack("<BBB", KEY, ord(char), 0))

    async def extended_key(self, scan):
        await self.send(struct.pack("<BBB", KEY, 0, scan))

    async def move(self, x, y):
        await self.send(struct.pack("<BHH", MOVE, x, y))

    async def click(self, x, y, hold=0.0):
        await self.move(x, y)
        await self.send(struct.pack("<BBHH", PRESS, 1, x, y))
        if hold:
            await asyncio.sleep(hold)
        await self.send(struct.pack("<BBHH", RELEASE, 1, x, y))

    def rgb(self):
        """The picture through the palette, as 640 x 480 RGB bytes."""
        table = [self.palette[3 * (i & 15):3 * (i & 15) + 3] for i in range(16)]
        return b"".join(table[p] for p in self.pixels)

    def save_ppm(self, path):
        with open(path, "wb") as f:
            f.write(b"P6 640 480 255\n" + self.rgb())

    async def leave(self):
        await self.ws.close()
        if self.reader:
            await self.reader
