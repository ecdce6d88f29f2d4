# SPDX-License-Identifier: GPL-3.0-or-later
"""A korvelin-server on a free loopback port with a scratch play folder and
record folder, for the room tests and measuring scripts; stopped at exit.
Rooms outlive their server, so stopping the server here also ends the rooms
it held (those run from its rooms' folder), each within a few seconds.
Also the room tests' checks and verdict, and two servers behind haproxy."""

import asyncio
import atexit
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request


# ---- A room test's checks ---------------------------------------------------

failures = []


def check(condition, text):
    """Notes text as a failed check unless condition holds, and prints it
    at once, so that a test stopped later still shows it; returns
    condition."""
    if not condition:
        failures.append(text)
        print("FAIL: " + text, flush=True)
    return condition


def finish(passed, servers=(), folders=()):
    """Ends a room test. After a failed check: the logs of servers (pairs
    of a title and a Server, or None for one never started) and status 1;
    else the servers' and folders' files removed and passed printed."""
    servers = [(title, s) for title, s in servers if s]
    if failures:
        for title, s in servers:
            print("%s's log:\n%s" % (title, s.log_text()))
        print("failed checks: %d" % len(failures))
        sys.exit(1)
    for _, s in servers:
        s.remove()
    for folder in folders:
        shutil.rmtree(folder, ignore_errors=True)
    print(passed)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Server:
    def __init__(self, build, source, rooms=64, idle_seconds=300, extra=(), low_halls=True, play=None,
                 records=None, port=None, prefix=(), site=None, answer_within=None):
        self.folder = tempfile.mkdtemp(prefix="korvelin-rooms-")
        self.play = play or os.path.join(self.folder, "play")
        if low_halls and not os.path.exists(self.play):
            # Halls any final score enters, so that a game's end is seen there.
            os.makedirs(self.play)
            for n in (2, 3, 4):
                with open(os.path.join(self.play, "HALL%d.SCR" % n), "w", newline="") as f:
                    f.write("NOBODY\r\n 1/JAN/2000\r\n-30000\r\n" * 12)
        self.records = records or os.path.join(self.folder, "records")
        os.makedirs(self.records, exist_ok=True)
        self.port = port or free_port()
        self.base = "http://127.0.0.1:%d" % self.port
        self.log = open(os.path.join(self.folder, "server.log"), "w")
        # prefix: a command the server runs under (prlimit, for one).
        self.process = subprocess.Popen(
            list(prefix) + [os.path.join(build, "korvelin-server"), "--port", str(self.port), "--play", self.play,
             "--site", site or os.path.join(source, "web"), "--data", os.path.join(source, "data"),
             "--records", self.records, "--rooms", str(rooms), "--idle-seconds", str(idle_seconds)]
            + list(extra), stdout=subprocess.DEVNULL, stderr=self.log)
        atexit.register(self.stop)
        # answer_within: seconds at most until the page is served (a server
        # that binds its port and then hangs accepts but never answers).
        deadline = time.monotonic() + answer_within if answer_within else None
        for _ in range(200):
            if deadline and time.monotonic() >= deadline:
                break
            try:
                urllib.request.urlopen(self.base + "/room.html", timeout=1 if deadline else 2).read()
                return
            except OSError:
                time.sleep(0.05)
        raise RuntimeError("the server did not answer")

    def record(self, serial):
        path = os.path.join(self.records, "room-%d.jsonl" % serial)
        try:
            with open(path) as f:
                import json
                return [json.loads(line) for line in f if line.strip()]
        except FileNotFoundError:
            return []

    async def wait_record(self, serial, condition, seconds):
        """Room serial's record once condition(record) holds, or None after
        seconds."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            record = self.record(serial)
            if condition(record):
                return record
            await asyncio.sleep(0.1)
        return None

    def record_path(self, serial):
        return os.path.join(self.records, "room-%d.jsonl" % serial)

    def log_text(self):
        self.log.flush()
        with open(os.path.join(self.folder, "server.log")) as f:
            return f.read()

    def room_processes(self):
        """The pids of the rooms running from this server's rooms' folder
        (its own and those it adopted, or left for the next server)."""
        mark = ("rooms/%d/" % self.port).encode()
        found = []
        for name in os.listdir("/proc"):
            if not name.isdigit():
                continue
            try:
                with open("/proc/%s/cmdline" % name, "rb") as f:
                    arguments = f.read().split(b"\0")
                cwd = os.readlink("/proc/%s/cwd" % name)
            except OSError:
                continue
            if (os.path.basename(arguments[0]) == b"korvelin-room" and cwd == os.path.realpath(self.play)
                    and any(a.startswith(mark) for a in arguments)):
                found.append(int(name))
        return found

    def kill_server(self, sig=signal.SIGTERM):
        """The server alone is stopped (or killed); its rooms go on."""
        if self.process.poll() is None:
            self.process.send_signal(sig)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    async def kill_server_async(self, sig=signal.SIGTERM):
        """The same from a running event loop, whose seats go on reading
        (and answering the close handshakes) meanwhile."""
        if self.process.poll() is None:
            self.process.send_signal(sig)
            end = time.monotonic() + 10
            while self.process.poll() is None and time.monotonic() < end:
                await asyncio.sleep(0.005)
        self.kill_server(signal.SIGKILL)

    def end_rooms(self):
        """Every room of this server's rooms' folder ends: SIGTERM, then
        SIGKILL for one still there after five seconds."""
        pids = self.room_processes()
        for p in pids:
            try:
                os.kill(p, signal.SIGTERM)
            except OSError:
                pass
        end = time.monotonic() + 5
        while time.monotonic() < end and any(os.path.exists("/proc/%d" % p) for p in pids):
            time.sleep(0.05)
        for p in pids:
            try:
                os.kill(p, signal.SIGKILL)
            except OSError:
                pass

    def stop(self):
        self.kill_server()
        self.end_rooms()

    def remove(self):
        self.stop()
        shutil.rmtree(self.folder, ignore_errors=True)


class Proxy:
    """Debian's haproxy on a free loopback port in front of servers, with
    tests/room/haproxy.cfg.in (routing by the room code, health checks);
    its configuration and log in folder. base is its address."""

    @classmethod
    def of_two_servers(cls, build, source, prefix, extra=()):
        """The proxy in front of two new servers with the arguments extra,
        which share one play folder; its folder a new one named with
        prefix."""
        folder = tempfile.mkdtemp(prefix=prefix)
        play = os.path.join(folder, "play")
        return cls(folder, [Server(build, source, play=play, extra=extra) for _ in range(2)])

    def __init__(self, folder, servers):
        self.folder = folder
        self.servers = servers
        self.port = free_port()
        here = os.path.dirname(os.path.abspath(__file__))
        config = open(os.path.join(here, "haproxy.cfg.in")).read()
        for key, value in (("@PROXY_PORT@", self.port), ("@PORT_ONE@", servers[0].port),
                           ("@PORT_TWO@", servers[1].port)):
            config = config.replace(key, str(value))
        path = os.path.join(folder, "haproxy.cfg")
        with open(path, "w") as f:
            f.write(config)
        self.process = subprocess.Popen(["haproxy", "-f", path, "-db"], stdout=subprocess.DEVNULL,
                                        stderr=open(os.path.join(folder, "haproxy.log"), "w"))
        self.base = "http://127.0.0.1:%d" % self.port

    def wait_ready(self, seconds=5):
        """True once the proxy answers for the room page."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            try:
                urllib.request.urlopen(self.base + "/room.html", timeout=2).read()
                return True
            except OSError:
                time.sleep(0.05)
        return False

    def make_room(self, create_room, tries=100):
        """A room made through the proxy with create_room(base): (code,
        token, the index of the server it landed on, or None)."""
        counts = [s.log_text().count(" started") for s in self.servers]
        code, token = create_room(self.base)
        for _ in range(tries):
            grown = [i for i, s in enumerate(self.servers) if s.log_text().count(" started") > counts[i]]
            if grown:
                return code, token, grown[0]
            time.sleep(0.02)
        return code, token, None

    def stop(self):
        self.process.terminate()
        self.process.wait()

    def run(self, main, seconds, passed):
        """Runs the coroutine main() for at most seconds, then stops the
        proxy and its servers, and ends the test (finish)."""
        try:
            asyncio.run(asyncio.wait_for(main(), seconds))
        finally:
            self.stop()
            for s in self.servers:
                s.stop()
        finish(passed, [("server %d" % i, s) for i, s in enumerate(self.servers)], [self.folder])
