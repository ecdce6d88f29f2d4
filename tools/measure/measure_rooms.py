#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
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

    tools/measure/measure_rooms.py [--rooms N] [--play-seconds S] [--build build]
                                   [--processes P]

--play-seconds ends each game by the held button after S seconds of play
instead of letting it end by itself. With --human, each room is instead a
game of two human players whose acting hand moves the pointer
continuously (60 moves a second) for --play-seconds (60 unless told), and
the latency is the acting hand's move to the pointer at the other seat. The rooms' hosts run in P client
processes (one for each 50 rooms unless told), so that no client is the
bottleneck; the latency is taken by the main process beside them, and
every process's own CPU is printed with the figures, as is the machine's
load. Debian's python3 (python3-websockets).
"""
import argparse
import asyncio
import multiprocessing
import os
import resource
import signal
import statistics
import subprocess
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
    before = set(roomload.room_processes(server.process.pid))
    code, token = roomclient.create_room(base)
    victim = await roomclient.Seat(base, code, token).join()
    # The victim's room is the process that was not there before.
    new = set(roomload.room_processes(server.process.pid)) - before
    os.kill(max(new) if new else max(roomload.room_processes(server.process.pid)), signal.SIGKILL)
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


def own_cpu():
    usage = resource.getrusage(resource.RUSAGE_SELF)
    return usage.ru_utime + usage.ru_stime


def client_process(base, count, play_seconds, limit, spread, answers):
    """One client process: count rooms, played to their end; its results
    (without the seats) and its own CPU and wall time."""
    started = time.monotonic()
    results = asyncio.run(roomload.run_rooms(base, count, play_seconds=play_seconds, limit=limit,
                                             spread=spread))
    for r in results:
        r.pop("seat", None)
    answers.put((results, own_cpu(), time.monotonic() - started))


def human_process(base, count, seconds, spread, answers):
    """One client process: count rooms of human games with a moving hand."""
    started = time.monotonic()

    async def run():
        results = [dict() for _ in range(count)]

        async def one(i):
            await asyncio.sleep(i * spread)
            try:
                await asyncio.wait_for(roomload.moving_hand(base, seconds, results[i]), seconds + 120)
            except Exception as error:  # counted as a lost room
                results[i]["error"] = repr(error)

        await asyncio.gather(*(one(i) for i in range(count)))
        return results

    results = asyncio.run(run())
    answers.put((results, own_cpu(), time.monotonic() - started))


async def measure_human(args, server):
    figures = {}
    base = server.base
    quiet = await roomload.pointer_latency(base)
    figures["move to the pointer at another seat, quiet server, ms (p50, p99, samples)"] = (
        percentile(quiet, 50), percentile(quiet, 99), len(quiet))
    seconds = args.play_seconds or 60
    processes = args.processes or max(1, (args.rooms + 49) // 50)
    shares = [args.rooms // processes + (1 if i < args.rooms % processes else 0) for i in range(processes)]
    spread = 0.05 * processes
    answers = multiprocessing.Queue()
    clients = [multiprocessing.Process(target=human_process, args=(base, n, seconds, spread, answers))
               for n in shares if n > 0]
    for c in clients:
        c.start()
    # The rooms are made and their games begun (each takes some seconds).
    await asyncio.sleep(args.rooms * 0.05 / processes + 12)
    server_cpu = roomload.cpu_seconds(server.process.pid)
    main_cpu = own_cpu()
    window = time.monotonic()
    rooms_open = len(roomload.room_processes(server.process.pid))
    times = await roomload.pointer_latency(base)
    window = time.monotonic() - window
    figures["rooms at once"] = args.rooms
    figures["rooms open when measured"] = rooms_open
    figures["measuring window, s"] = window
    figures["machine load (1, 5, 15 min) in the window"] = os.getloadavg()
    figures["server CPU in the window, % of a core"] = (
        100 * (roomload.cpu_seconds(server.process.pid) - server_cpu) / window)
    figures["latency probe's own CPU in the window, % of a core"] = 100 * (own_cpu() - main_cpu) / window
    figures["move to the pointer at another seat, rooms playing, ms (p50, p99, samples)"] = (
        percentile(times, 50), percentile(times, 99), len(times))
    results, client_cpu = [], []
    for _ in clients:
        got, cpu, wall = await asyncio.get_running_loop().run_in_executor(None, answers.get, True, seconds + 600)
        results += got
        client_cpu.append(100 * cpu / wall)
    for c in clients:
        c.join(30)
    figures["client processes' own CPU over their run, % of a core each"] = tuple(client_cpu)
    figures["rooms whose hand moved (of rooms)"] = (sum(1 for r in results if r.get("moves")), args.rooms)
    lost = [r for r in results if "error" in r]
    if lost:
        figures["lost rooms (first three)"] = lost[:3]
    server.remove()
    return figures


async def measure(args):
    # One address makes every room: the limits by address are lifted (on a
    # server that has them; an older build measured for comparison has not).
    usage = subprocess.run([os.path.join(args.build, "korvelin-server")], capture_output=True,
                           text=True).stderr
    extra = ()
    if "--rooms-per-address" in usage:
        extra = ("--rooms-per-address", str(args.rooms + 20),
                 "--connections-per-address", str(4 * args.rooms + 100))
    server = serverfixture.Server(args.build, root, rooms=args.rooms + 20, extra=extra)
    if args.human:
        return await measure_human(args, server)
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

    # The rooms at once, from client processes of their own.
    started = time.monotonic()
    load = {}
    processes = args.processes or max(1, (args.rooms + 49) // 50)
    shares = [args.rooms // processes + (1 if i < args.rooms % processes else 0) for i in range(processes)]
    spread = 0.05 * processes
    answers = multiprocessing.Queue()
    clients = [multiprocessing.Process(target=client_process,
                                       args=(base, n, args.play_seconds, args.limit, spread, answers))
               for n in shares if n > 0]
    for c in clients:
        c.start()
    await asyncio.sleep(args.rooms * 0.05 / processes + 15)
    server_cpu = roomload.cpu_seconds(server.process.pid)
    main_cpu = own_cpu()
    window = time.monotonic()
    cpu, pss = await asyncio.get_running_loop().run_in_executor(None, room_usage, server, 10)
    load["cpu"], load["pss"] = cpu, pss
    load["playing"] = len(roomload.room_processes(server.process.pid))
    load["latency"] = await latency(base)
    window = time.monotonic() - window
    load["server cpu"] = (roomload.cpu_seconds(server.process.pid) - server_cpu) / window
    load["probe cpu"] = (own_cpu() - main_cpu) / window
    load["window"] = window
    load["machine load"] = os.getloadavg()
    load["faults"] = await faults(server, base)
    results, client_cpu = [], []
    for _ in clients:
        got, seconds, wall = await asyncio.get_running_loop().run_in_executor(
            None, answers.get, True, args.limit + 300)
        results += got
        client_cpu.append(100 * seconds / wall)
    for c in clients:
        c.join(30)
    figures["rooms at once"] = args.rooms
    figures["rooms open when measured"] = load["playing"]
    figures["measuring window, s"] = load["window"]
    figures["machine load (1, 5, 15 min) in the window"] = load["machine load"]
    figures["server CPU in the window, % of a core"] = 100 * load["server cpu"]
    figures["latency probe's own CPU in the window, % of a core"] = 100 * load["probe cpu"]
    figures["client processes' own CPU over their run, % of a core each"] = tuple(client_cpu)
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
    parser.add_argument("--human", action="store_true", help="human games with a moving hand")
    parser.add_argument("--processes", type=int, default=0, help="client processes (0: one for 50 rooms)")
    args = parser.parse_args()
    figures = asyncio.run(asyncio.wait_for(measure(args), args.limit + 600))
    for name, value in figures.items():
        if isinstance(value, tuple):
            value = ", ".join("%.3g" % v if isinstance(v, float) else str(v) for v in value)
        print("%s: %s" % (name, value))


if __name__ == "__main__":
    main()
