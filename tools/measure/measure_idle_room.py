#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What a waiting room costs on this machine, on loopback, every loop bounded
in count and time:

- CPU (share of one core, from the scheduler's nanoseconds on a processor
  over the window, all threads) and memory (PSS) of rooms idle at the
  title, their host connected;
- the same for a room in a human turn whose player carries a tile and holds
  the pointer still, with the frames and bytes the other seat was sent
  (a still carried tile needs no frame after the first).

The window is 30 s unless told: even a single wake-up of a room in that
window shows, so the figure resolves well below 0.01 % of a core. The
machine's load average is printed beside the figures.

    tools/measure/measure_idle_room.py [--seconds S] [--rooms N] [--build build]
"""
import argparse
import asyncio
import os
import statistics
import sys
import time

root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(root, "tests", "room"))
import roomclient  # noqa: E402
import roomload  # noqa: E402
import serverfixture  # noqa: E402


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def cpu_ns(pid):
    """Nanoseconds the process's threads have run, from the scheduler."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                total += int(f.read().split()[0])
        except OSError:
            pass
    return total


def usage(pids, seconds):
    before = {p: cpu_ns(p) for p in pids}
    start = time.monotonic()
    time.sleep(seconds)
    took = time.monotonic() - start
    cpu = [(cpu_ns(p) - before[p]) / 1e9 / took for p in pids]
    pss = [roomload.pss_kib(p) / 1024 for p in pids]
    return cpu, pss


def rack_point(player, slot):
    """The middle of rack slot (player, slot) in picture pixels."""
    return 396 + 32 * (slot - 1) + 11, 59 + 94 * (player - 1) + 11


async def measure(args):
    server = serverfixture.Server(args.build, root, rooms=args.rooms + 4)
    loop = asyncio.get_running_loop()
    figures = {"load average at start": load_average()}

    seats = await roomload.rooms_at_title(server.base, args.rooms)
    await asyncio.sleep(3)
    pids = roomload.room_processes(server.process.pid)
    cpu, pss = await loop.run_in_executor(None, usage, pids, args.seconds)
    figures["rooms at the title"] = len(pids)
    figures["title: room CPU, % of a core (mean, max)"] = (100 * statistics.mean(cpu), 100 * max(cpu))
    figures["title: room PSS, MiB (mean, max)"] = (statistics.mean(pss), max(pss))
    await roomload.exit_from_title(seats)

    code, token = roomclient.create_room(server.base)
    host = await roomclient.Seat(server.base, code, token).join()
    guest = await roomclient.Seat(server.base, code).join()
    if not await roomload.start_game(host, ("alice", "bob")):
        raise RuntimeError("the game did not start")
    await roomload.settle(host, 1.0, 15)
    player = [e for e in server.record(host.room) if e.get("ev") == "turn"][-1]["player"]
    mover = host if host.state["players"][player - 1] == host.seat else guest
    x, y = rack_point(player, 4)
    await mover.click(x, y, hold=0.2)
    await asyncio.sleep(1.0)
    pids = roomload.room_processes(server.process.pid)
    frames, sent = host.frames, host.bytes
    if os.environ.get("KORVELIN_SHOTS"):
        host.save_ppm(os.path.join(os.environ["KORVELIN_SHOTS"], "carried.ppm"))
    cpu, pss = await loop.run_in_executor(None, usage, pids, args.seconds)
    figures["carried tile held still: frames sent (first excluded), bytes"] = (host.frames - frames,
                                                                              host.bytes - sent)
    figures["carried tile held still: room CPU, % of a core"] = 100 * cpu[0]
    figures["carried tile held still: room PSS, MiB"] = pss[0]
    figures["window, s"] = args.seconds
    figures["load average at end"] = load_average()
    await host.leave()
    await guest.leave()
    server.remove()
    return figures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=30)
    parser.add_argument("--rooms", type=int, default=4)
    parser.add_argument("--build", default=os.path.join(root, "build"))
    args = parser.parse_args()
    figures = asyncio.run(asyncio.wait_for(measure(args), 4 * args.seconds + 120))
    for name, value in figures.items():
        if isinstance(value, tuple):
            value = ", ".join("%.3g" % v if isinstance(v, float) else str(v) for v in value)
        elif isinstance(value, float):
            value = "%.3g" % value
        print("%s: %s" % (name, value))


if __name__ == "__main__":
    main()
