#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The gap a player sees when the rooms' server restarts, on this machine,
all on loopback: ROOMS rooms at once (20 unless told), each a game of two
computer opponents with two seats (the host and a watcher), the server
stopped (SIGTERM, a planned restart) or killed (SIGKILL, a crash) and a new
one started at once on the same play folder and port. For every seat:
the time from the server's stop to the seat back in its seat (welcomed,
the whole picture), and to the picture moving again (the first frame
after the whole one). A computer's game does not draw all the time, so
the same seats' wait for their next frame at a moment with no restart is
given beside, as the part of the gap that is the game's own. Each seat tries again every RETRY seconds (0.1
unless told), as a page would with a short delay; a page's own growing
delay comes on top.

    tools/measure/measure_restart_gap.py [--rooms N] [--retry S] [--build build]

Prints, for each way of stopping, min / median / p90 / max over every seat,
with the machine's load and this client's own CPU, so that a figure says
what it measured. Debian's python3 (python3-websockets).
"""
import argparse
import asyncio
import os
import resource
import signal
import statistics
import sys
import time

root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(root, "tests", "room"))
import roomclient  # noqa: E402
import roomload  # noqa: E402
import serverfixture  # noqa: E402

EXTRA = ("--rooms-per-address", "1000", "--rooms", "1000")


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


async def seat_back(base, code, token, stopped, retry):
    """(seconds to the seat, seconds to a moving picture), or None."""
    while time.monotonic() - stopped < 30:
        seat = roomclient.Seat(base, code, token)
        try:
            await seat.join()
        except Exception:  # no server yet
            await asyncio.sleep(retry)
            continue
        if not (seat.seat or seat.room) or not seat.frames:
            await asyncio.sleep(retry)
            continue
        back = time.monotonic() - stopped
        whole = seat.frames
        moving = None
        if await seat.wait_for(lambda: seat.frames > whole, 10):
            moving = seat.last_frame - stopped
        await seat.leave()
        return back, moving
    return None


async def one_way(args, how):
    server = serverfixture.Server(args.build, root, extra=EXTRA)
    seats = []

    async def room(i):
        await asyncio.sleep(i * 0.05)
        code, token = roomclient.create_room(server.base)
        host = await roomclient.Seat(server.base, code, token).join()
        watcher = await roomclient.Seat(server.base, code).join()
        await roomload.start_game(host, ("comp1", "comp2"))
        seats.extend([(code, host), (code, watcher)])

    await asyncio.gather(*(room(i) for i in range(args.rooms)))
    await asyncio.sleep(2.0)
    # The game's own pauses: from a moment with no restart to each seat's
    # next frame.
    now = time.monotonic()
    counts = [s.frames for _, s in seats]
    await asyncio.gather(*(s.wait_for(lambda s=s, c=c: s.frames > c, 10)
                           for (_, s), c in zip(seats, counts)))
    natural = [s.last_frame - now for (_, s), c in zip(seats, counts) if s.frames > c]
    playing = sum(1 for _, s in seats if s.state.get("playing")) // 2
    cpu_before = resource.getrusage(resource.RUSAGE_SELF)
    load = os.getloadavg()[0]
    stopped = time.monotonic()
    await server.kill_server_async(signal.SIGTERM if how == "restart" else signal.SIGKILL)
    again = serverfixture.Server(args.build, root, play=server.play, records=server.records,
                                 port=server.port, extra=EXTRA)
    started = time.monotonic() - stopped
    results = await asyncio.gather(*(seat_back(again.base, code, s.token, stopped, args.retry)
                                     for code, s in seats))
    cpu_after = resource.getrusage(resource.RUSAGE_SELF)
    window = time.monotonic() - stopped
    client_cpu = ((cpu_after.ru_utime + cpu_after.ru_stime) -
                  (cpu_before.ru_utime + cpu_before.ru_stime)) / window
    for _, s in seats:
        if s.reader:
            s.reader.cancel()
    again.remove()
    server.remove()
    backs = [r[0] for r in results if r]
    movings = [r[1] for r in results if r and r[1] is not None]
    print("%s (%s): %d rooms (%d playing at the stop), %d seats; new server listening %.2f s "
          "after the stop; load %.1f; this client %.0f %% of a core over %.1f s"
          % (how, "SIGTERM" if how == "restart" else "SIGKILL", args.rooms, playing, len(seats),
             started, load, 100 * client_cpu, window))
    for name, values in (("back in the seat", backs), ("picture moving", movings),
                         ("no restart: next frame", natural)):
        if values:
            print("  %-22s min %.2f  median %.2f  p90 %.2f  max %.2f s  (%d of %d seats)"
                  % (name, min(values), statistics.median(values), percentile(values, 90),
                     max(values), len(values), len(seats)))
        else:
            print("  %-22s no seat" % name)


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rooms", type=int, default=20)
    parser.add_argument("--retry", type=float, default=0.1)
    parser.add_argument("--build", default=os.path.join(root, "build"))
    args = parser.parse_args()
    for how in ("restart", "crash"):
        await one_way(args, how)


asyncio.run(asyncio.wait_for(main(), 600))
