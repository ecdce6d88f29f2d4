#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The server killed while its rooms rewrite the shared hall of fame: the
rooms go on without it, the hall-of-fame file is whole (twelve entries of
name, date and score, CR LF) while they do, and a new server on the same
port takes them over. Several rooms of two human players (the host plays
both) quit at once, so that their entries come while the server dies.

With --every-entry it also checks that no room's entry was lost to another
room rewriting the table at the same moment: that needs the exclusive lock
on the table from its read to its replacement.

Arguments: the build folder, the source folder [, --every-entry]."""
import asyncio
import os
import re
import signal
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import roomclient  # noqa: E402
import roomload  # noqa: E402
import serverfixture  # noqa: E402

build, source = sys.argv[1], sys.argv[2]
server = serverfixture.Server(build, source)
failures = []
ROOMS = 6


async def quit_game(index):
    code, token = roomclient.create_room(server.base)
    host = await roomclient.Seat(server.base, code, token).join()
    host.code = code
    await roomload.start_game(host, ("ann%d" % index, "bob%d" % index))
    await roomload.settle(host, 1.0, 20)
    await roomload.answer(host, "q")
    await host.key("y")
    return host


async def main():
    hosts = await asyncio.gather(*(quit_game(i) for i in range(ROOMS)))
    pids = roomload.room_processes(server.process.pid)
    # The kill comes as the first entries are written.
    end = time.monotonic() + 30
    while time.monotonic() < end:
        if any(e["ev"] == "hall" for h in hosts for e in server.record(h.room)):
            break
        await asyncio.sleep(0.05)
    server.process.send_signal(signal.SIGKILL)
    server.process.wait()
    # Without a server the rooms go on: their entries are made all the same.
    end = time.monotonic() + 30
    while time.monotonic() < end:
        if sum(e["ev"] == "hall" for h in hosts for e in server.record(h.room)) >= 2 * ROOMS:
            break
        await asyncio.sleep(0.1)
    gone = [p for p in pids if not os.path.exists("/proc/%d" % p)]
    if gone:
        failures.append("rooms ended with their server: %r" % gone)
    again = serverfixture.Server(build, source, play=server.play, records=server.records, port=server.port)
    for h in hosts:
        back = await roomclient.Seat(again.base, h.code, h.token).join()
        if back.seat != 1:
            failures.append("a host came back to seat %r after the kill" % back.seat)
        await back.leave()
    again.stop()
    with open(os.path.join(server.play, "HALL2.SCR"), "rb") as f:
        text = f.read()
    lines = text.split(b"\r\n")
    entry = re.compile(rb"^.{0,10}\r\n[ 0-9]\d/[A-Z]{3}/\d{4}\r\n-?\d+$")
    if len(lines) != 37 or lines[-1] != b"":
        failures.append("the hall of fame is not twelve entries of three lines: %r" % text[:200])
    else:
        for i in range(12):
            if not entry.match(b"\r\n".join(lines[3 * i:3 * i + 3])):
                failures.append("entry %d of the hall of fame is broken: %r" % (i + 1, lines[3 * i:3 * i + 3]))
    entered = [e for h in hosts for e in server.record(h.room) if e["ev"] == "hall"]
    kept = text.decode("latin-1")
    for e in entered if "--every-entry" in sys.argv else []:
        if e["name"][:10] not in kept:
            failures.append("%s entered the hall of fame but is not in the file" % e["name"])
    if not any(e for e in entered):
        failures.append("no entry was made before the kill")


asyncio.run(asyncio.wait_for(main(), 120))
if failures:
    print("\n".join(failures))
    print(server.log_text())
    sys.exit(1)
server.remove()
print("server killed: the rooms went on and were taken over, the hall of fame is whole")
