"""A korvelin-server on a free loopback port with a scratch play folder and
record folder, for the room tests and measuring scripts; stopped at exit."""

import atexit
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import urllib.request


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Server:
    def __init__(self, build, source, rooms=64, idle_seconds=300, extra=(), low_halls=True, play=None,
                 prefix=(), site=None):
        self.folder = tempfile.mkdtemp(prefix="korvelin-rooms-")
        self.play = play or os.path.join(self.folder, "play")
        if low_halls and not os.path.exists(self.play):
            # Halls any final score enters, so that a game's end is seen there.
            os.makedirs(self.play)
            for n in (2, 3, 4):
                with open(os.path.join(self.play, "HALL%d.SCR" % n), "w", newline="") as f:
                    f.write("NOBODY\r\n 1/JAN/2000\r\n-30000\r\n" * 12)
        self.records = os.path.join(self.folder, "records")
        os.makedirs(self.records)
        self.port = free_port()
        self.base = "http://127.0.0.1:%d" % self.port
        self.log = open(os.path.join(self.folder, "server.log"), "w")
        # prefix: a command the server runs under (prlimit, for one).
        self.process = subprocess.Popen(
            list(prefix) + [os.path.join(build, "korvelin-server"), "--port", str(self.port), "--play", self.play,
             "--site", site or os.path.join(source, "web"), "--data", os.path.join(source, "data"),
             "--records", self.records, "--rooms", str(rooms), "--idle-seconds", str(idle_seconds)]
            + list(extra), stdout=subprocess.DEVNULL, stderr=self.log)
        atexit.register(self.stop)
        for _ in range(100):
            try:
                urllib.request.urlopen(self.base + "/room.html", timeout=2).read()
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

    def record_path(self, serial):
        return os.path.join(self.records, "room-%d.jsonl" % serial)

    def log_text(self):
        self.log.flush()
        with open(os.path.join(self.folder, "server.log")) as f:
            return f.read()

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def remove(self):
        self.stop()
        shutil.rmtree(self.folder, ignore_errors=True)
