#!/usr/bin/python3
"""A few rooms at once through one korvelin-server on loopback, each a game
of two computer opponents watched by its host, held to an end after a few
seconds of play: every room finishes, ends with the game's exit, and the
referee passes every room's record. tools/measure_rooms.py is the large
version with the figures.

Arguments: the build folder, the source folder."""
import asyncio
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import roomload  # noqa: E402
import serverfixture  # noqa: E402

build, source = sys.argv[1], sys.argv[2]
server = serverfixture.Server(build, source)
results = asyncio.run(roomload.run_rooms(server.base, 4, play_seconds=6, limit=120))
failures = []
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
