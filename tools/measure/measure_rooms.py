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
instead of letting it end by itself.

With --human, each room is instead a game of two human players, made at
--make-rate rooms a second in all (25 unless told) by P client processes
(one for each 50 rooms unless told). From when its game is on, each
room's acting hand moves --move-rate times a second (60 unless told) on a
fixed beat, never waiting for anything, every move to a place of its own;
once every room has been asked for, a window of --play-seconds (30 unless
told) times every move of every room from its send to its pointer at the
other seat (p50, p99, p99.9, max, and the p99 of each second of the
window), counts the moves the server replaced by newer ones before they
were written, and asks for --late-rooms more rooms (one a second) to see
whether they are refused. The clients' own CPU, the server's and the
rooms' (those there when the window began) are taken over the window
alone, beside the machine's load, how busy its processors were and its
CPU pressure (the share of the window in which some task waited for a
processor), and the clients' own lateness against their beat. Where the
server refused rooms while they were made is said as the number of rooms
it held then.
Debian's python3 (python3-websockets).
"""
import argparse
import asyncio
import gc
import json
import multiprocessing
import os
import queue
import resource
import signal
import statistics
import struct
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


MASK = os.urandom(4)


def frame(first, payload):
    """A client's frame of a payload of at most 125 bytes, masked."""
    masked = bytes(b ^ MASK[i % 4] for i, b in enumerate(payload))
    return bytes([first, 0x80 | len(payload)]) + MASK + masked


# The hand's positions: every move of a room goes to a place of its own, so
# that the pointer that reaches the other seat names the move it shows
# (over the board, as a player's hand moves: 300 x 100 places, 8 minutes).
LEFT, TOP, WIDE, HIGH = 100, 200, 300, 100
POSITIONS = WIDE * HIGH


def position(i):
    i %= POSITIONS
    return LEFT + i % WIDE, TOP + i // WIDE


def place(x, y):
    return (y - TOP) * WIDE + (x - LEFT)


class Hand:
    """A seat once its game is on. The mover's hand is written to its
    socket as ready-made masked frames, whole, beside the WebSocket
    library (which costs more than the server for each message it sends);
    the library still reads, and each pointer that reaches the other seat
    is handed to on_pointer."""

    def __init__(self, seat, on_pointer=None):
        self.seat = seat
        self.transport = seat.ws.transport
        if on_pointer:
            read = seat._binary

            def binary(message):
                if len(message) == 6 and message[0] == roomclient.POINTER:
                    on_pointer(message[1] | message[2] << 8, message[3] | message[4] << 8)
                read(message)

            seat._binary = binary

    @property
    def closed(self):
        return self.seat.closed[0] if self.seat.closed else None


class Timed:
    """One room's hand: when each move went, which arrived, how late."""

    def __init__(self):
        self.sent = {}
        self.next = 0
        self.last_arrived = -1
        self.superseded = 0


def cpu_pressure():
    """The machine's CPU pressure so far: microseconds in which some task
    was ready and waited for a processor (None where the kernel has none)."""
    try:
        with open("/proc/pressure/cpu") as f:
            return int(f.readline().split("total=")[1])
    except (OSError, IndexError, ValueError):
        return None


def machine_busy():
    """The machine's processor time so far: (busy, all), in ticks."""
    with open("/proc/stat") as f:
        fields = [int(v) for v in f.readline().split()[1:]]
    idle = fields[3] + fields[4]
    return sum(fields) - idle, sum(fields)


def human_process(base, count, spread, window_start, window_end, answers, rate=60):
    """One client process: count rooms of human games made one every
    spread seconds, each hand moving rate times a second from when its game
    is on, without waiting for anything; the moves that reach the other
    seat in the window are timed."""
    # The collector's pauses would be the client's, not the server's.
    gc.disable()

    async def run():
        rooms = []
        refused = []
        errors = []
        latencies = []
        sent_at = []  # each timed move's send, seconds into the window
        recording = [False, 0.0]  # and when the window began

        async def one(i):
            await asyncio.sleep(i * spread)
            try:
                pair = await asyncio.wait_for(roomload.human_game(base), 60)
            except AssertionError as error:  # the server refused the room
                refused.append((time.time(), str(error)[:80]))
                return
            except Exception as error:
                errors.append(repr(error)[:120])
                return
            if pair is None:
                errors.append("no turn began")
                return
            mover, other = pair
            await roomload.settle(other, 0.3, 5)
            timed = Timed()

            def arrived(x, y):
                j = place(x, y)
                sent = timed.sent.pop(j, None)
                if sent is None:
                    return
                # Only a move sent in the window is timed.
                if recording[0] and sent >= recording[1]:
                    latencies.append(time.monotonic() - sent)
                    sent_at.append(sent - recording[1])
                    timed.superseded += max(0, j - timed.last_arrived - 1)
                timed.last_arrived = j
                # The moves the server replaced by this one never come.
                for old in [k for k in timed.sent if k < j]:
                    del timed.sent[old]

            hands = (Hand(mover), Hand(other, arrived))
            rooms.append((timed, hands))

        makers = [asyncio.create_task(one(i)) for i in range(count)]
        # Every hand moves at once, rate times a second, on a fixed beat.
        beat = 1 / rate
        tick = time.monotonic()
        late = []
        cpu = busy = None
        sent_in_window = 0
        while time.time() < window_end:
            now_wall = time.time()
            if not recording[0] and now_wall >= window_start:
                recording[0] = True
                recording[1] = time.monotonic()
                cpu = own_cpu()
                busy = machine_busy()
                window_began = time.monotonic()
            for timed, (mover, other) in rooms:
                if mover.closed is None:
                    j = timed.next % POSITIONS
                    timed.next += 1
                    timed.sent[j] = time.monotonic()
                    x, y = position(j)
                    mover.transport.write(frame(0x82, struct.pack("<BHH", roomclient.MOVE, x, y)))
                    if recording[0]:
                        sent_in_window += 1
            tick += beat
            delay = tick - time.monotonic()
            if recording[0]:
                late.append(-delay if delay < 0 else 0)
            if delay > 0:
                await asyncio.sleep(delay)
            else:
                tick = time.monotonic()
        window = time.monotonic() - window_began if cpu is not None else 0
        after_busy = machine_busy()
        result = {
            "latencies": latencies,
            "sent_at": sent_at,
            "rooms": len(rooms),
            "refused": refused,
            "errors": errors,
            "sent": sent_in_window,
            "superseded": sum(t.superseded for t, _ in rooms),
            "closed": [h.closed for _, hs in rooms for h in hs if h.closed is not None],
            "cpu": (own_cpu() - cpu) if cpu is not None else 0,
            "window": window,
            "busy": (after_busy[0] - busy[0], after_busy[1] - busy[1]) if busy else (0, 0),
            "beat late ms (p99, max)": (1000 * percentile(late, 99), 1000 * max(late)) if late else (0, 0),
        }
        for m in makers:
            m.cancel()
        for _, hands in rooms:
            for h in hands:
                h.transport.abort()
        return result

    try:
        answers.put(asyncio.run(run()))
    except Exception as error:  # said in the figures, not lost
        answers.put({"failed": repr(error)[:200]})


def tree_cpu(pid):
    """The CPU seconds of the server, and of each of its rooms by pid."""
    return roomload.cpu_seconds(pid) or 0, {child: roomload.cpu_seconds(child) or 0 for child in all_rooms(pid)}


def rooms_cpu(before, after):
    """The CPU seconds of the rooms that were there at the window's start
    (not those asked for during it), between the two."""
    return sum(after.get(pid, seconds) - seconds for pid, seconds in before.items())


def all_rooms(pid):
    """The server's room processes, whichever of its threads started them."""
    out = []
    try:
        for task in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/children" % (pid, task)) as f:
                out += [int(p) for p in f.read().split()]
    except OSError:
        pass
    return out


async def measure_human(args, server):
    """Every room's moves timed from their send to their pointer at the
    other seat, over a window that begins once every room has been made."""
    figures = {}
    base = server.base
    processes = args.processes or max(1, (args.rooms + 49) // 50)
    shares = [args.rooms // processes + (1 if i < args.rooms % processes else 0) for i in range(processes)]
    # The rooms are made at args.make_rate a second in all.
    spread = processes / args.make_rate
    ramp = args.rooms / args.make_rate + 15
    window_start = time.time() + ramp
    window_end = window_start + (args.play_seconds or 30)
    answers = multiprocessing.Queue()
    clients = [multiprocessing.Process(target=human_process,
                                       args=(base, n, spread, window_start, window_end, answers,
                                             args.move_rate))
               for n in shares if n > 0]
    for c in clients:
        c.start()
    # How many rooms there were, second by second, to say where the
    # refusals began.
    counts = []
    while time.time() < window_start:
        counts.append((time.time(), len(all_rooms(server.process.pid))))
        await asyncio.sleep(min(1, max(0, window_start - time.time())))
    before = tree_cpu(server.process.pid)
    pressure = cpu_pressure()
    began = time.monotonic()
    rooms_open = len(all_rooms(server.process.pid))
    # Rooms asked for while the others play: refused or made.
    late_rooms = []
    while time.time() < window_end - 5 and len(late_rooms) < args.late_rooms:
        status, body = await asyncio.to_thread(roomclient.post, base, "/rooms/new")
        code = json.loads(body)["code"] if status == 200 else None
        if code:
            status, body = await asyncio.to_thread(roomclient.post, base, "/r/%s/create" % code)
        late_rooms.append(status)
        await asyncio.sleep(1)
    await asyncio.sleep(max(0, window_end - time.time()))
    after = tree_cpu(server.process.pid)
    window = time.monotonic() - began
    pressure_after = cpu_pressure()
    results, failed = [], []
    for _ in clients:
        try:
            got = await asyncio.get_running_loop().run_in_executor(None, answers.get, True, 120)
        except queue.Empty:
            failed.append("a client process said nothing in 120 s")
            continue
        if "failed" in got:
            failed.append(got["failed"])
        else:
            results.append(got)
    for c in clients:
        c.join(30)
        if c.is_alive():
            c.kill()
    if failed:
        figures["client processes that failed (first three)"] = failed[:3]
    times = sorted(t * 1000 for r in results for t in r["latencies"])
    refused = sorted(t for r in results for t, _ in r["refused"])
    figures["rooms asked for"] = args.rooms
    figures["rooms playing (made and their game on)"] = sum(r["rooms"] for r in results)
    figures["room processes when the window began"] = rooms_open
    figures["rooms refused while they were made"] = len(refused)
    if refused:
        figures["first refusal, s before the window"] = window_start - refused[0]
        figures["first refusal's answer"] = sorted((t, why) for r in results for t, why in r["refused"])[0][1]
        figures["room processes at the first refusal"] = max(
            [n for t, n in counts if t <= refused[0]] or [0])
    figures["rooms made during the window (HTTP status of each try)"] = tuple(late_rooms)
    figures["rooms that failed otherwise (first three)"] = [e for r in results for e in r["errors"]][:3]
    figures["window, s"] = window
    figures["moves sent in the window (of %g a second for every room)" % args.move_rate] = (
        sum(r["sent"] for r in results), int(args.move_rate * window * sum(r["rooms"] for r in results)))
    figures["moves timed at the other seat"] = len(times)
    figures["moves replaced by a newer one before they were written"] = sum(r["superseded"] for r in results)
    closed = [c for r in results for c in r["closed"]]
    figures["seats closed"] = "%d %s" % (len(closed), sorted(set(closed)) if closed else "")
    if times:
        figures["move to the pointer at the other seat, ms (p50, p99, p99.9, max)"] = (
            percentile(times, 50), percentile(times, 99), percentile(times, 99.9), times[-1])
    # Each second of the window on its own: the players in while rooms are
    # refused keep their time in every one of them, not only over the whole.
    by_second = {}
    for r in results:
        for t, at in zip(r["latencies"], r["sent_at"]):
            by_second.setdefault(int(at), []).append(1000 * t)
    seconds = [percentile(v, 99) for k, v in sorted(by_second.items()) if len(v) >= 100]
    if seconds:
        figures["p99 of each second of the window, ms (best, median, worst)"] = (
            min(seconds), sorted(seconds)[len(seconds) // 2], max(seconds))
    # A tail that one client process alone has is that client's.
    by_client = sorted(percentile([1000 * t for t in r["latencies"]], 99) for r in results if r["latencies"])
    if by_client:
        figures["p99 of each client process's rooms, ms (best, median, worst)"] = (
            by_client[0], by_client[len(by_client) // 2], by_client[-1])
    figures["server CPU in the window, % of a core"] = 100 * (after[0] - before[0]) / window
    figures["rooms' CPU in the window, % of a core"] = 100 * rooms_cpu(before[1], after[1]) / window
    figures["clients' own CPU in the window, % of a core (all processes)"] = (
        100 * sum(r["cpu"] for r in results) / window)
    figures["client processes"] = len(results)
    figures["clients' beat lateness, ms (worst p99, worst max)"] = (
        max(r["beat late ms (p99, max)"][0] for r in results), max(r["beat late ms (p99, max)"][1] for r in results))
    busy = results[0]["busy"]
    figures["machine busy in the window, % of all its processors"] = 100 * busy[0] / busy[1] if busy[1] else 0
    if pressure is not None and pressure_after is not None:
        figures["machine CPU pressure in the window (some task waiting), %"] = (
            100 * (pressure_after - pressure) / 1e6 / window)
    figures["machine load (1, 5, 15 min) at the window's end"] = os.getloadavg()
    figures["processors"] = os.cpu_count()
    # Why the server refused, as its log says (at most a few lines a second).
    log = server.log_text()
    figures["server's log: refusals of a full server (lines), shards that took no rooms for want of processor time (times)"] = (
        log.count("server full ("), log.count("it takes no new rooms"))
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
    extra += tuple(args.server_option)
    server = serverfixture.Server(args.build, root, rooms=args.rooms + 20, extra=extra)
    if args.human:
        return await measure_human(args, server)
    base = server.base
    figures = {}

    # Idle rooms.
    idle = await roomload.rooms_at_title(base, 10)
    await asyncio.sleep(3)
    cpu, pss = await asyncio.get_running_loop().run_in_executor(None, room_usage, server, 10)
    figures["idle room CPU, % of a core (mean, max)"] = (100 * statistics.mean(cpu), 100 * max(cpu))
    figures["idle room PSS, MiB (mean, max)"] = (statistics.mean(pss), max(pss))
    await roomload.exit_from_title(idle)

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
    parser.add_argument("--processes", type=int, default=0,
                        help="client processes (0: one for 50 rooms)")
    parser.add_argument("--server-option", action="append", default=[],
                        help="an argument more for the server (again for each)")
    parser.add_argument("--make-rate", type=float, default=25, help="with --human, rooms made a second")
    parser.add_argument("--move-rate", type=float, default=60,
                        help="with --human, moves of each hand a second (a display's rate)")
    parser.add_argument("--late-rooms", type=int, default=5,
                        help="with --human, rooms asked for during the window, one a second")
    args = parser.parse_args()
    figures = asyncio.run(asyncio.wait_for(measure(args), args.limit + 600))
    for name, value in figures.items():
        if isinstance(value, tuple):
            value = ", ".join("%.3g" % v if isinstance(v, float) else str(v) for v in value)
        print("%s: %s" % (name, value))


if __name__ == "__main__":
    main()
