#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A few rooms at once through one korvelin-server on loopback, each a game
of two computer opponents watched by its host, held to an end after a few
seconds of play: every room finishes, ends with the game's exit, and the
referee passes every room's record, while beside them a room whose process
is killed tells its seat it died, and a room its seat has left ends after
the server's idle time. tools/measure/measure_rooms.py is the large version with
the figures.

Arguments: the build folder, the source folder."""
import asyncio
import os
import signal
import sys
import urllib.request

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import roomclient  # noqa: E402
import roomload  # noqa: E402
import serverfixture  # noqa: E402

build, source = sys.argv[1], sys.argv[2]
server = serverfixture.Server(build, source, idle_seconds=2)
failures = []


def room_page(code):
    try:
        return urllib.request.urlopen(server.base + "/r/" + code, timeout=5).status
    except urllib.error.HTTPError as error:
        return error.code


async def faults(results):
    await asyncio.sleep(2)
    # A room whose process dies: its seat is told, the others play on.
    code, token = roomclient.create_room(server.base)
    victim = await roomclient.Seat(server.base, code, token).join()
    # Its own process, not the newest of all: on a busy machine the newest
    # may still be another room's.
    pid = await roomload.room_process(server.process.pid, victim.room)
    if pid is None:
        failures.append("room %r has no process" % (victim.room,))
        return
    os.kill(pid, signal.SIGKILL)
    await victim.wait_for(lambda: victim.ended, 10)
    if not victim.ended or victim.ended["why"] != "died":
        failures.append("the seat of a killed room was told %r" % (victim.ended,))
    # A room nobody sits in any more ends after the idle time.
    code, token = roomclient.create_room(server.base)
    left = await roomclient.Seat(server.base, code, token).join()
    await left.leave()
    for _ in range(100):
        if room_page(code) == 404:
            break
        await asyncio.sleep(0.1)
    if room_page(code) != 404:
        failures.append("a room nobody sat in did not end")


results = asyncio.run(roomload.run_rooms(server.base, 4, play_seconds=6, limit=120, on_started=faults))
for i, r in enumerate(results):
    if "error" in r or not r.get("ended") or r["ended"].get("why") != "exit" or r["ended"].get("status") != 0:
        failures.append("room %d did not finish: %r" % (i, {k: v for k, v in r.items() if k != "seat"}))
        continue
    ok, text = roomload.referee(source, server.record_path(r["serial"]))
    if not ok:
        failures.append("the referee refused room %d's record:\n%s" % (i, text))
if failures:
    print("\n".join(failures))
    print(server.log_text())
    sys.exit(1)
server.remove()
print("rooms load: %d rooms finished and refereed" % len(results))
