#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What one client must not do to korvelin-server, each tried on loopback
against a server of its own: a request for another host name (DNS
rebinding), a room code the server never issued, oversized and chunked
requests, one address squatting the rooms or the connections, WebSockets
that never say hello, unread answers, a seat that stops reading while
others play, and the stop, which must send every seat its end and close
frame. The server's CPU and memory during and after are printed.

Arguments: the build folder, the source folder."""
import asyncio
import base64
import http.client
import json
import os
import signal
import socket
import struct
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import roomclient  # noqa: E402
import roomload  # noqa: E402
import serverfixture  # noqa: E402

build, source = sys.argv[1], sys.argv[2]
failures = []


def check(condition, text):
    if not condition:
        failures.append(text)
        print("FAIL: " + text)
    return condition


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def figures(server, what):
    pid = server.process.pid
    print("%s: server RSS %d KiB, CPU %.2f s so far" % (what, rss_kib(pid), roomload.cpu_seconds(pid)))


def request(server, method, path, headers=None, source_address=None, body=None):
    """(status, body) of one request on a connection of its own."""
    connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=10,
                                            source_address=(source_address, 0) if source_address else None)
    base_headers = {"Origin": server.base}
    base_headers.update(headers or {})
    connection.request(method, path, body=body, headers=base_headers)
    answer = connection.getresponse()
    data = answer.read()
    connection.close()
    return answer.status, data


def raw(server, data, source_address="127.0.0.1"):
    """The status line the server answers raw bytes with ('' for none)."""
    with socket.create_connection(("127.0.0.1", server.port), timeout=10,
                                  source_address=(source_address, 0)) as s:
        s.sendall(data)
        try:
            answer = s.recv(4096)
        except OSError:
            return ""
    return answer.split(b"\r\n", 1)[0].decode("latin-1")


def new_code(server, source_address=None):
    status, body = request(server, "POST", "/rooms/new", source_address=source_address)
    assert status == 200, status
    return json.loads(body)["code"]


def make_room(server, source_address=None):
    code = new_code(server, source_address)
    status, body = request(server, "POST", "/r/%s/create" % code, source_address=source_address)
    return status, code, body


def hosts_and_requests():
    server = serverfixture.Server(build, source, extra=("--host", "play.example"))
    port = server.port
    own = "127.0.0.1:%d" % port
    cases = [
        # what, Host, Origin, the status of POST /rooms/new
        ("the server's own address", own, "http://" + own, 200),
        ("localhost", "localhost:%d" % port, "http://localhost:%d" % port, 200),
        ("a name given with --host", "play.example", "https://play.example", 200),
        ("a rebinding name", "attacker.example:%d" % port, "http://attacker.example:%d" % port, 403),
        ("the own host from a foreign page", own, "http://attacker.example", 403),
    ]
    for what, host, origin, expected in cases:
        status, _ = request(server, "POST", "/rooms/new", {"Host": host, "Origin": origin})
        check(status == expected, "%s: POST /rooms/new answered %d, not %d" % (what, status, expected))
    status, _ = request(server, "GET", "/room.html", {"Host": "attacker.example"})
    check(status == 403, "a page for a rebinding name answered %d" % status)

    # Room codes are the server's to give.
    guessed = "0123456789abcdef0123456789abcdef"
    status, _ = request(server, "POST", "/r/%s/create" % guessed)
    check(status == 403, "a room code the server never issued made a room (%d)" % status)

    # Requests too large, by header or by body, get a status line that says so.
    big_header = ("GET / HTTP/1.1\r\nHost: %s\r\nX-Fill: %s\r\n\r\n" % (own, "a" * 9000)).encode()
    big_body = ("POST /rooms/new HTTP/1.1\r\nHost: %s\r\nOrigin: http://%s\r\nContent-Length: 5000\r\n\r\n"
                % (own, own)).encode() + b"x" * 5000
    chunked = ("POST /rooms/new HTTP/1.1\r\nHost: %s\r\nOrigin: http://%s\r\nTransfer-Encoding: chunked\r\n\r\n"
               % (own, own)).encode() + b"".join(b"400\r\n" + b"y" * 1024 + b"\r\n" for _ in range(4)) + b"0\r\n\r\n"
    for what, data, expected in (("an oversized header", big_header, "431"),
                                 ("an oversized body", big_body, "413"),
                                 ("an oversized chunked body", chunked, "413")):
        line = raw(server, data)
        check(expected in line, "%s was answered %r" % (what, line))
    log = server.log_text()
    check("refused: a request for another host (403), from 127.0.0.1" in log,
          "the rebinding request left no line in the log")
    check(guessed not in log, "a room code was written to the log")
    server.remove()


def squatting():
    server = serverfixture.Server(build, source, extra=("--rooms-per-address", "3", "--unjoined-seconds", "2"))
    made = [make_room(server) for _ in range(4)]
    check([m[0] for m in made] == [200, 200, 200, 429],
          "one address making four rooms got %r" % [m[0] for m in made])
    status, _, _ = make_room(server, "127.0.0.2")
    check(status == 200, "another address could not make a room beside the squatter (%d)" % status)
    figures(server, "rooms squatted")
    # Rooms nobody joins end soon; then the address may make rooms again.
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and server.log_text().count("ended (idle") < 4:
        time.sleep(0.2)
    check(server.log_text().count("ended (idle") == 4, "rooms nobody joined did not end")
    status, _, _ = make_room(server)
    check(status == 200, "after its rooms ended, the address could not make one (%d)" % status)
    log = server.log_text()
    check("refused: too many rooms from one address (429), from 127.0.0.1" in log,
          "the squatter's refusal left no line in the log")
    for _, code, body in made:
        check(code not in log, "a room code was written to the log")
        if body.startswith(b"{"):
            check(json.loads(body)["token"] not in log, "a seat token was written to the log")
    figures(server, "after the squat")
    server.remove()


def websocket_request(server, code, rcvbuf=None, source_address="127.0.0.1"):
    """A WebSocket opened by hand, for a seat that never reads."""
    s = socket.socket()
    s.bind((source_address, 0))
    if rcvbuf:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, rcvbuf)
    s.settimeout(10)
    s.connect(("127.0.0.1", server.port))
    key = base64.b64encode(os.urandom(16)).decode()
    s.sendall(("GET /r/%s/ws HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\nOrigin: %s\r\n\r\n"
               % (code, server.port, key, server.base)).encode())
    answer = b""
    while b"\r\n\r\n" not in answer:
        part = s.recv(1)
        if not part:
            break
        answer += part
    return s, answer.startswith(b"HTTP/1.1 101")


def masked(payload):
    mask = os.urandom(4)
    return bytes([0x82, 0x80 | len(payload)]) + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload))


def connections_and_descriptors():
    # Few descriptors: the server raises its soft limit to the hard one and
    # fits its rooms and connections in it.
    server = serverfixture.Server(build, source, prefix=("prlimit", "--nofile=40:64"),
                                  extra=("--connections-per-address", "12", "--hello-seconds", "1"))
    log = server.log_text()
    check("open files: 64 (raised from 40)" in log, "the open-file limit was not raised: %r" % log)
    pid = server.process.pid
    # One address opens far more connections than it may, and says nothing.
    idle = []
    for _ in range(40):
        try:
            idle.append(socket.create_connection(("127.0.0.1", server.port), timeout=2))
        except OSError:
            break
    code = make_room(server, "127.0.0.2")[1]
    silent = [websocket_request(server, code, source_address="127.0.0.2")[0] for _ in range(3)]
    cpu = roomload.cpu_seconds(pid)
    time.sleep(2)
    spent = roomload.cpu_seconds(pid) - cpu
    print("40 idle connections and 3 silent WebSockets: server CPU %.2f s in 2 s" % spent)
    check(spent < 0.5, "the server spun with its connections full: %.2f s of CPU in 2 s" % spent)
    status, _ = request(server, "GET", "/room.html", source_address="127.0.0.2")
    check(status == 200, "another address was not served while one held its connections (%d)" % status)
    # The WebSockets that never said hello are closed after their deadline.
    for s in silent:
        s.settimeout(5)
        try:
            data = s.recv(4096)
        except OSError:
            data = b""
        check(data[:1] == b"\x88" and struct.unpack(">H", data[2:4])[0] == 4408,
              "a WebSocket that never said hello was not closed with 4408: %r" % data[:8])
        s.close()
    for s in idle:
        s.close()
    time.sleep(0.5)
    status, _ = request(server, "GET", "/room.html")
    check(status == 200, "after its idle connections closed, the address was not served (%d)" % status)
    figures(server, "after the connection flood")
    server.remove()


def unread_answers():
    folder = tempfile.mkdtemp(prefix="korvelin-site-")
    with open(os.path.join(folder, "big.data"), "wb") as f:
        f.write(os.urandom(4 << 20))
    server = serverfixture.Server(build, source, extra=("--site", folder, "--connections-per-address", "200"))
    before = rss_kib(server.process.pid)
    sockets = []
    for _ in range(100):
        s = socket.socket()
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        s.connect(("127.0.0.1", server.port))
        s.sendall(("GET /big.data HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % server.port).encode())
        sockets.append(s)
    time.sleep(2)
    during = rss_kib(server.process.pid)
    print("100 unread 4 MB answers: server RSS %d KiB before, %d KiB during" % (before, during))
    check(during - before < 64 * 1024, "unread answers grew the server by %d KiB" % (during - before))
    for s in sockets:
        s.close()
    figures(server, "after the unread answers")
    server.remove()


async def slow_seat():
    server = serverfixture.Server(build, source, extra=("--seat-queue-bytes", "16384"))
    code, token = roomclient.create_room(server.base)
    host = await roomclient.Seat(server.base, code, token).join()
    keys = [await roomclient.Seat(server.base, code).join() for _ in range(2)]
    slow, opened = websocket_request(server, code, rcvbuf=2048)
    check(opened, "the slow seat's WebSocket was not opened")
    slow.sendall(masked(bytes([roomclient.HELLO])))

    async def keep_alive():
        # The seat that never reads still pings, as one that means to hold
        # on would: a silent one is let go for its silence first.
        while True:
            try:
                slow.sendall(masked(bytes([7])))
            except OSError:
                break
            await asyncio.sleep(1)

    pinging = asyncio.create_task(keep_alive())
    other_code, other_token = roomclient.create_room(server.base)
    other = await roomclient.Seat(server.base, other_code, other_token).join()
    await roomload.start_game(host, ("comp1", "comp2"))
    await roomload.start_game(other, ("comp1", "comp2"))

    async def press_keys(seat):
        # Keys of seats that may not act: each dropped and counted.
        end = time.monotonic() + 60
        while time.monotonic() < end and "fell behind" not in server.log_text():
            await seat.key("x")
            await asyncio.sleep(0.01)

    async def come_and_go():
        # Watchers that come and go: each time, every seat is told.
        end = time.monotonic() + 60
        url = server.base.replace("http://", "ws://") + "/r/%s/ws" % code
        while time.monotonic() < end and "fell behind" not in server.log_text():
            async with roomclient.websockets.connect(url, origin=server.base, compression=None) as ws:
                await ws.send(bytes([roomclient.HELLO]))
                await ws.recv()

    await asyncio.gather(*(press_keys(k) for k in keys), come_and_go(), come_and_go())
    pinging.cancel()
    check("fell behind (4408)" in server.log_text(), "the seat that never read was not let go")
    figures(server, "a seat that stopped reading")
    frames = other.frames
    await other.wait_for(lambda: other.frames > frames + 5, 10)
    check(server.process.poll() is None, "the server died with a seat that stopped reading")
    check(other.frames > frames + 5, "the other room stopped playing")
    check(not host.closed and host.frames > 0, "the host of the slow seat's room lost its connection")
    slow.close()
    for seat in [host, other] + keys:
        await seat.leave()
    server.remove()


async def stop_sends_close_frames():
    server = serverfixture.Server(build, source)
    code, token = roomclient.create_room(server.base)
    host = await roomclient.Seat(server.base, code, token).join()
    await roomload.start_game(host, ("comp1", "comp2"))
    watcher = await roomclient.Seat(server.base, code).join()
    started = time.monotonic()
    server.process.send_signal(signal.SIGTERM)
    # The room outlives its server: its seats get the close frame of a
    # restart (1012), not the room's end.
    for seat in (host, watcher):
        await seat.wait_for(lambda: seat.closed, 5)
        check(seat.ended is None, "seat %d was told the room ended: %r" % (seat.seat, seat.ended))
        check(seat.closed and seat.closed[0] == 1012, "seat %d was closed with %r" % (seat.seat, seat.closed))
    try:
        server.process.wait(5)
    except Exception:
        pass
    took = time.monotonic() - started
    check(server.process.poll() is not None and took < 5, "the server took %.1f s to stop" % took)
    server.remove()


hosts_and_requests()
squatting()
connections_and_descriptors()
unread_answers()
asyncio.run(slow_seat())
asyncio.run(stop_sends_close_frames())
if failures:
    print("server attacks: %d failures" % len(failures))
    sys.exit(1)
print("server attacks: all refused, the server kept serving")
