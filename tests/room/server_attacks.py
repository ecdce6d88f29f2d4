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
import random
import signal
import shutil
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
check = serverfixture.check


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
    small_body = ("POST /rooms/new HTTP/1.1\r\nHost: %s\r\nOrigin: http://%s\r\nContent-Length: 2\r\n\r\n{}"
                  % (own, own)).encode()
    # Not chunked last: where the body ends is unknown, and what follows
    # must not be taken as a request of its own.
    smuggled = ("POST /rooms/new HTTP/1.1\r\nHost: %s\r\nOrigin: http://%s\r\n"
                "Transfer-Encoding: chunked, identity\r\n\r\nGET /room.html HTTP/1.1\r\nHost: %s\r\n\r\n"
                % (own, own, own)).encode()
    two_hosts = ("GET /room.html HTTP/1.1\r\nHost: %s\r\nHost: attacker.example\r\n\r\n" % own).encode()
    for what, data, expected in (("an oversized header", big_header, "431"),
                                 ("an oversized body", big_body, "413"),
                                 ("an oversized chunked body", chunked, "413"),
                                 ("a small body", small_body, "413"),
                                 ("a body with chunked not last", smuggled, "400"),
                                 ("two Host fields", two_hosts, "400")):
        line = raw(server, data)
        check(expected in line, "%s was answered %r" % (what, line))
    status, _ = request(server, "GET", "/room.html")
    check(status == 200, "the room page was not served (%d)" % status)
    answer = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    answer.request("GET", "/room.html")
    check(answer.getresponse().getheader("Referrer-Policy") == "no-referrer",
          "the room page may send its address on as a referrer")
    answer.close()
    log = server.log_text()
    check("refused: a request for another host (403), from 127.0.0.1" in log,
          "the rebinding request left no line in the log")
    check(guessed not in log, "a room code was written to the log")
    server.remove()


def endless_bodies():
    """A chunk line that never ends and trailer lines that never end: the
    server answers at the header, and its memory does not grow with what
    is sent after it."""
    server = serverfixture.Server(build, source)
    own = "127.0.0.1:%d" % server.port
    head = ("POST /rooms/new HTTP/1.1\r\nHost: %s\r\nOrigin: http://%s\r\nTransfer-Encoding: chunked\r\n\r\n"
            % (own, own)).encode()
    before = rss_kib(server.process.pid)
    for what, start, filler in (("a chunk line that never ends", b"1;a=", b"b" * 65536),
                                ("trailer lines that never end", b"0\r\n", b"X-T: t\r\n" * 8192)):
        sockets, sent = [], 0
        for _ in range(3):
            s = socket.create_connection(("127.0.0.1", server.port), timeout=10)
            s.sendall(head + start)
            sockets.append(s)
        started = time.monotonic()
        for s in sockets:
            s.settimeout(0.5)
            try:
                while sent < 3 * (64 << 20) and time.monotonic() - started < 10:
                    sent += s.send(filler)
            except OSError:
                pass
        during = rss_kib(server.process.pid)
        answers = []
        for s in sockets:
            try:
                s.settimeout(5)
                answers.append(s.recv(4096).split(b"\r\n", 1)[0].decode("latin-1"))
            except OSError:
                answers.append("")
            s.close()
        print("%s, 3 connections: %d KiB taken, server RSS %d KiB before, %d KiB during"
              % (what, sent >> 10, before, during))
        check(during - before < 16 * 1024, "%s grew the server by %d KiB" % (what, during - before))
        check(all("413" in a for a in answers), "%s was answered %r" % (what, answers))
    status, _ = request(server, "GET", "/room.html")
    check(status == 200, "after the endless bodies the page was not served (%d)" % status)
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


def upgrade_request(code, port, origin, extra=""):
    """The request that opens a WebSocket to room code by hand; extra: more
    header lines."""
    key = base64.b64encode(os.urandom(16)).decode()
    return ("GET /r/%s/ws HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\nOrigin: %s\r\n%s\r\n"
            % (code, port, key, origin, extra)).encode()


def answer_head(s, part_size):
    """The head of the answer on socket s, read part_size bytes at a time
    (1 reads nothing after it), or what came before the connection closed."""
    answer = b""
    while b"\r\n\r\n" not in answer:
        part = s.recv(part_size)
        if not part:
            break
        answer += part
    return answer


def websocket_request(server, code, rcvbuf=None, source_address="127.0.0.1", extra=""):
    """A WebSocket opened by hand, for a seat that never reads; extra: more
    header lines."""
    s = socket.socket()
    s.bind((source_address, 0))
    if rcvbuf:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, rcvbuf)
    s.settimeout(10)
    s.connect(("127.0.0.1", server.port))
    s.sendall(upgrade_request(code, server.port, server.base, extra))
    return s, answer_head(s, 1).startswith(b"HTTP/1.1 101")


def masked(payload):
    mask = os.urandom(4)
    return bytes([0x82, 0x80 | len(payload)]) + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload))


def masked_frame(first, payload=b""):
    mask = os.urandom(4)
    return bytes([first, 0x80 | len(payload)]) + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload))


def close_code_of(data):
    """The code of the first close frame among the server's frames in
    data, or None."""
    at = 0
    while at + 2 <= len(data):
        opcode, length = data[at] & 0x0F, data[at + 1] & 0x7F
        at += 2
        if length == 126:
            length, at = struct.unpack(">H", data[at:at + 2])[0], at + 2
        elif length == 127:
            length, at = struct.unpack(">Q", data[at:at + 8])[0], at + 8
        if opcode == 8 and at + 2 <= len(data):
            return struct.unpack(">H", data[at:at + 2])[0]
        at += length
    return None


def frames_counted():
    """Control frames and empty continuation frames count against a
    seat's rate like its messages; a close code no endpoint may send is
    answered 1002, not echoed; the upgrade's answer names no library."""
    server = serverfixture.Server(build, source)
    code, token = roomclient.create_room(server.base)
    pid = server.process.pid
    floods = (("pings", masked_frame(0x89) * 4096, b""),
              ("empty continuation frames", masked_frame(0x00) * 4096, masked_frame(0x02)))
    for what, batch, start in floods:
        s, opened = websocket_request(server, code)
        s.sendall(masked(bytes([roomclient.HELLO])) + start)
        s.setblocking(False)
        received, sent, cpu, started = b"", 0, roomload.cpu_seconds(pid), time.monotonic()
        while time.monotonic() - started < 10 and sent < (256 << 20) and close_code_of(received) is None:
            try:
                sent += s.send(batch)
            except BlockingIOError:
                time.sleep(0.001)
            except OSError:
                break
            try:
                while True:
                    part = s.recv(65536)
                    if not part:
                        break
                    received += part
            except (BlockingIOError, OSError):
                pass
        took = time.monotonic() - started
        spent = roomload.cpu_seconds(pid) - cpu
        closed = close_code_of(received)
        print("%s: %d KiB sent in %.2f s, closed with %r; server CPU %.2f s" % (what, sent >> 10, took, closed, spent))
        check(closed == 4429, "%s were not closed as too fast (%r after %d KiB)" % (what, closed, sent >> 10))
        # What was sent at most: the sockets' buffers on both sides.
        check(sent < (32 << 20) and took < 2, "%s: %d KiB were taken in %.1f s" % (what, sent >> 10, took))
        s.close()
    s, opened = websocket_request(server, code)
    s.sendall(masked(bytes([roomclient.HELLO])))
    s.sendall(masked_frame(0x88, struct.pack(">H", 5000)))
    received = b""
    s.settimeout(5)
    try:
        while close_code_of(received) is None:
            part = s.recv(65536)
            if not part:
                break
            received += part
    except OSError:
        pass
    check(close_code_of(received) == 1002, "a close code of 5000 was answered %r" % close_code_of(received))
    s.close()
    key = base64.b64encode(os.urandom(16)).decode()
    with socket.create_connection(("127.0.0.1", server.port), timeout=10) as s:
        s.sendall(("GET /r/%s/ws HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                   "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\nOrigin: %s\r\n\r\n"
                   % (code, server.port, key, server.base)).encode())
        answer = s.recv(4096).split(b"\r\n\r\n")[0].decode("latin-1").lower()
    check(answer.startswith("http/1.1 101") and "boost" not in answer and "server: korvelin-server" in answer,
          "the upgrade was answered %r" % answer)
    server.remove()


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


def behind_a_proxy():
    """Behind a proxy, one forwarded client has no more WebSockets at once
    than one address may, while the proxy itself and other clients go on."""
    server = serverfixture.Server(build, source, extra=("--proxy", "127.0.0.1", "--connections-per-address", "4"))
    code, _ = roomclient.create_room(server.base)
    held, answers = [], []
    for i in range(12):
        s, opened = websocket_request(server, code, extra="X-Forwarded-For: 203.0.113.7\r\n")
        held.append(s)
        answers.append(opened)
    print("one client behind the proxy: %d of 12 WebSockets opened" % answers.count(True))
    check(answers == [True] * 4 + [False] * 8, "one forwarded client opened %r" % answers)
    s, opened = websocket_request(server, code, extra="X-Forwarded-For: 203.0.113.8\r\n")
    held.append(s)
    check(opened, "another client behind the proxy could not open a WebSocket")
    status, _ = request(server, "GET", "/room.html")
    check(status == 200, "the proxy's own request was refused (%d)" % status)
    for s in held[:4]:
        s.close()
    time.sleep(0.5)
    s, opened = websocket_request(server, code, extra="X-Forwarded-For: 203.0.113.7\r\n")
    held.append(s)
    check(opened, "the forwarded client could not open a WebSocket after closing its others")
    for s in held:
        s.close()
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
    shutil.rmtree(folder, ignore_errors=True)


async def slow_seat():
    # Watchers may come in as fast as they like here.
    server = serverfixture.Server(build, source, extra=("--seat-queue-bytes", "16384", "--room-hellos", "100000"))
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
        # Watchers that come and go: each time, every seat is told. They
        # come from many addresses, as one address may send few hellos.
        end = time.monotonic() + 60
        url = server.base.replace("http://", "ws://") + "/r/%s/ws" % code
        while time.monotonic() < end and "fell behind" not in server.log_text():
            address = "127.0.%d.%d" % (random.randrange(1, 250), random.randrange(1, 250))
            async with roomclient.websockets.connect(url, origin=server.base, compression=None,
                                                     local_addr=(address, 0)) as ws:
                await ws.send(bytes([roomclient.HELLO]))
                try:
                    await ws.recv()
                except roomclient.websockets.ConnectionClosed:
                    await asyncio.sleep(0.1)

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


def flood_joins(port, code, origin, seconds, source_address, joins):
    """Joins and leaves a room as fast as one process can, on raw sockets;
    the joins made go to the shared counter."""
    end = time.monotonic() + seconds
    request = upgrade_request(code, port, origin)
    hello = masked(bytes([roomclient.HELLO]))
    while time.monotonic() < end:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=2, source_address=(source_address, 0)) as s:
                s.sendall(request)
                answer_head(s, 4096)
                s.sendall(hello)
                with joins.get_lock():
                    joins.value += 1
        except OSError:
            time.sleep(0.01)


async def join_flood():
    """Anyone with the invitation may join and leave as fast as they can:
    the host's picture keeps coming and its input reaches the room."""
    import multiprocessing
    server = serverfixture.Server(build, source)
    code, token = roomclient.create_room(server.base)
    host = await roomclient.Seat(server.base, code, token).join()
    check(await roomload.start_game(host, ("comp1", "comp2")), "the computer game did not begin")
    room_pid = roomload.room_processes(server.process.pid)[0]

    async def frame_rate(seconds):
        frames, cpu = host.frames, roomload.cpu_seconds(room_pid)
        await asyncio.sleep(seconds)
        return (host.frames - frames) / seconds, (roomload.cpu_seconds(room_pid) - cpu) / seconds

    before, _ = await frame_rate(3)
    joins = multiprocessing.Value("i", 0)
    flooders = [multiprocessing.Process(target=flood_joins, args=(server.port, code, server.base, 6, "127.0.0.3", joins))
                for _ in range(3)]
    for f in flooders:
        f.start()
    during, room_cpu = await frame_rate(6)
    for f in flooders:
        f.join(10)
    await asyncio.sleep(1)
    after, _ = await frame_rate(6)
    print("join flood: %d joins in 6 s from one address; host frames %.1f/s before, %.1f/s during, "
          "%.1f/s after; the room's CPU %.0f %% during; load %.1f" % (joins.value, before, during, after,
                                                                    100 * room_cpu, os.getloadavg()[0]))
    check(joins.value > 1000, "the flood made only %d joins" % joins.value)
    # A stalled room shows no frames at all (a tenth of one a second, and
    # none for seconds after the flood). The computers' own game has
    # pauses without a frame (a pass's message, a question), and a loaded
    # machine (a sanitizer's build beside other work) may slow the picture a
    # good deal, so the rate over six seconds is held to a frame a second or
    # a quarter of the rate before, whichever is less.
    least = min(1.0, before / 4)
    check(during >= least and after >= least,
          "a join flood cut the host's frames from %.1f/s to %.1f/s (%.1f/s after; the record ends %s)"
          % (before, during, after, [e["ev"] for e in server.record(host.room)][-6:]))
    log = server.log_text()
    check("input not delivered" not in log, "input was dropped during the join flood")
    check("too many hellos (4429)" in log, "the flood's hellos were not refused")
    check(not host.closed, "the host was closed during the join flood: %r" % (host.closed,))
    await host.leave()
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
endless_bodies()
frames_counted()
squatting()
connections_and_descriptors()
behind_a_proxy()
unread_answers()
asyncio.run(join_flood())
asyncio.run(slow_seat())
asyncio.run(stop_sends_close_frames())
serverfixture.finish("server attacks: all refused, the server kept serving")
