#!/usr/bin/python3
"""Figures of the online rooms on this machine, all on loopback, every loop
bounded in count and time:

- CPU and memory (PSS) of an idle room (at the title, its host connected);
- the input of the acting seat to the changed picture at another seat
  (p50, p99), in a quiet server and again while the rooms below play;
- ROOMS rooms at once (200 unless told), each a game of two computer
  opponents watched by one scripted host: every game finished and refereed,
  none lost; CPU and memory of a playing room; bytes sent to a seat for a
  whole game;
- faults while they play: a room process killed (its seat is told, the
  others go on), a client that sends garbage, one that floods.

    tools/measure_rooms.py [--rooms N] [--play-seconds S] [--build build]

--play-seconds ends each game by the held button after S seconds of play
instead of letting it end by itself. Debian's python3 (python3-websockets).
"""
import argparse
import asyncio
import os
import signal
import statistics
import sys
import time

root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(root, "tests", "room"))
import roomclient  # noqa: E402
import roomload  # noqa: E402
import serverfixture  # noqa: E402


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def room_usage(server, seconds):
    """Per room process: CPU share of a core over the window, PSS in MiB."""
    pids = roomload.room_processes(server.process.pid)
    before = {p: roomload.cpu_seconds(p) for p in pids}
    time.sleep(seconds)
    cpu = []
    for p in pids:
        after = roomload.cpu_seconds(p)
        if before[p] is not None and after is not None:
            cpu.append((after - before[p]) / seconds)
    pss = [k / 1024 for k in (roomload.pss_kib(p) for p in pids) if k is not None]
    return cpu, pss


async def latency(base, samples=100):
    """Host types at the entry screen; the guest's picture changes."""
    code, token = roomclient.create_room(base)
    host = await roomclient.Seat(base, code, token).join()
    guest = await roomclient.Seat(base, code).join()
    await roomload.settle(guest, 0.5, 10)
    await roomload.answer(host, "s")
    times = []
    for i in range(samples):
        await roomload.settle(guest, 0.15, 5)
        frames = guest.frames
        sent = time.monotonic()
        # Letters, then Backspace: the name never fills up.
        await host.key("a" if i % 2 == 0 else "\b")
        if await guest.wait_for(lambda: guest.frames > frames, 5):
            times.append((guest.last_frame - sent) * 1000)
    await host.key("\x1b")
    await host.leave()
    await guest.leave()
    return times


async def faults(server, base):
    """A killed room, a garbage client, a flooding client: what each gets."""
    out = {}
    code, token = roomclient.create_room(base)
    victim = await roomclient.Seat(base, code, token).join()
    pids = roomload.room_processes(server.process.pid)
    newest = max(pids)
    os.kill(newest, signal.SIGKILL)
    await victim.wait_for(lambda: victim.ended, 10)
    out["killed room's seat told"] = victim.ended
    code, token = roomclient.create_room(base)
    garbage = await roomclient.Seat(base, code, token).join()
    await garbage.send(b"\x09\x09\x09")
    await garbage.wait_for(lambda: garbage.closed, 10)
    out["garbage client closed with"] = garbage.closed
    flood = await roomclient.Seat(base, code, token).join()
    for _ in range(2000):
        if flood.closed:
            break
        try:
            await flood.move(100, 100)
        except Exception:
            break
    await flood.wait_for(lambda: flood.closed, 10)
    out["flooding client closed with"] = flood.closed
    return out


async def measure(args):
    server = serverfixture.Server(args.build, root, rooms=args.rooms + 20)
    base = server.base
    figures = {}

    # Idle rooms.
    idle = []
    for _ in range(10):
        code, token = roomclient.create_room(base)
        idle.append(await roomclient.Seat(base, code, token).join())
    await asyncio.sleep(3)
    cpu, pss = await asyncio.get_running_loop().run_in_executor(None, room_usage, server, 10)
    figures["idle room CPU, % of a core (mean, max)"] = (100 * statistics.mean(cpu), 100 * max(cpu))
    figures["idle room PSS, MiB (mean, max)"] = (statistics.mean(pss), max(pss))
    for seat in idle:
        await seat.key("e")
    for seat in idle:
        await seat.wait_for(lambda: seat.ended, 15)

    times = await latency(base)
    figures["input to another seat's picture, quiet server, ms (p50, p99, samples)"] = (
        percentile(times, 50), percentile(times, 99), len(times))

    # The rooms at once.
    started = time.monotonic()
    load = {}

    async def while_playing(results):
        await asyncio.sleep(args.rooms * 0.05 + 15)
        load["playing"] = sum(1 for r in results if r.get("game_started") and "game_seconds" not in r)
        cpu, pss = await asyncio.get_running_loop().run_in_executor(None, room_usage, server, 10)
        load["cpu"], load["pss"] = cpu, pss
        load["latency"] = await latency(base)
        load["faults"] = await faults(server, base)

    results = await roomload.run_rooms(base, args.rooms, play_seconds=args.play_seconds, limit=args.limit,
                                       on_started=while_playing)
    figures["rooms at once"] = args.rooms
    figures["rooms playing when measured"] = load["playing"]
    figures["playing room CPU, % of a core (mean, max)"] = (100 * statistics.mean(load["cpu"]),
                                                          100 * max(load["cpu"]))
    figures["playing room PSS, MiB (mean, max)"] = (statistics.mean(load["pss"]), max(load["pss"]))
    lt = load["latency"]
    figures["input to another seat's picture, rooms playing, ms (p50, p99, samples)"] = (
        percentile(lt, 50), percentile(lt, 99), len(lt))
    finished = [r for r in results if r.get("ended") and r["ended"].get("why") == "exit"]
    refereed = sum(1 for r in finished if roomload.referee(root, server.record_path(r["serial"]))[0])
    figures["rooms finished (of rooms)"] = (len(finished), args.rooms)
    figures["records the referee passed"] = refereed
    lost = [{k: v for k, v in r.items() if k != "seat"} for r in results if r not in finished]
    if lost:
        figures["lost rooms (first three)"] = lost[:3]
    seconds = [r["game_seconds"] for r in finished]
    per_seat = [r["bytes"] / 1e6 for r in finished]
    figures["game length, s (median, max)"] = (statistics.median(seconds), max(seconds))
    figures["bytes to a seat for a whole room, MB (median, max)"] = (statistics.median(per_seat), max(per_seat))
    figures["faults"] = load["faults"]
    figures["wall time, s"] = time.monotonic() - started
    server.remove()
    return figures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rooms", type=int, default=200)
    parser.add_argument("--play-seconds", type=float, default=None)
    parser.add_argument("--limit", type=float, default=1500, help="the longest a room may take, s")
    parser.add_argument("--build", default=os.path.join(root, "build"))
    args = parser.parse_args()
    figures = asyncio.run(asyncio.wait_for(measure(args), args.limit + 600))
    for name, value in figures.items():
        if isinstance(value, tuple):
            value = ", ".join("%.3g" % v if isinstance(v, float) else str(v) for v in value)
        print("%s: %s" % (name, value))


if __name__ == "__main__":
    main()
