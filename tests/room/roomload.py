# SPDX-License-Identifier: GPL-3.0-or-later
"""Many rooms at once, each a game of two computer opponents watched by one
scripted host: the suite's small load test and tools/measure/measure_rooms.py share
it. Every loop is bounded in count and time."""

import asyncio
import os
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "e2e"))
import harness  # noqa: E402
import roomclient  # noqa: E402
import simrun  # noqa: E402
import whole_road  # noqa: E402


async def settle(seat, quiet, limit):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if time.monotonic() - seat.last_frame >= quiet:
            return True
        await asyncio.sleep(0.1)
    return False


async def answer(seat, key, limit=30):
    frames = seat.frames
    await seat.key(key)
    changed = await seat.wait_for(lambda: seat.frames > frames, limit)
    await settle(seat, 1.0, limit)
    return changed


async def enter_names(host, names, pause=0.2):
    """The host types names at the entry screen, each ended by Enter (and
    pause seconds), and an Enter more ends the list."""
    for name in names:
        for c in name:
            await host.key(c)
            await asyncio.sleep(0.03)
        await host.key("\r")
        await asyncio.sleep(pause)
    await host.key("\r")


def turns(record):
    return sum(e["ev"] == "turn" for e in record)


async def fitting_turn(server, serial, seats, limit=4):
    """(record, turn, mover, move) at the latest turn of room serial, all of
    whose players are people, once a tile of the rack fits somewhere: a rack
    none of whose tiles fits (about one deal in a hundred) is passed with P
    by the seat to move, for up to limit turns; None after that. seats: the
    room's seats in the order of their numbers."""
    for _ in range(limit):
        record = server.record(serial)
        turn = [e for e in record if e["ev"] == "turn"][-1]
        mover = seats[seats[0].state["players"][turn["player"] - 1] - 1]
        board, rack = whole_road.board_at_human_turn(record)
        move = whole_road.choose(board, rack)
        if move is not None:
            return record, turn, mover, move
        await settle(mover, 1.0, 20)
        await mover.key("p")
        passed = turns(record)
        if await server.wait_record(serial, lambda r: turns(r) > passed, 30) is None:
            return None
        await settle(mover, 1.0, 20)
    return None


async def lift(seat, player, slot):
    """The seat lifts the tile of player's rack slot with a click."""
    await seat.click(*simrun.slot_point(player, slot), hold=0.2)
    await asyncio.sleep(0.4)


async def carry_and_drop(seat, player, slot, column, row):
    """The tile the seat lifted from player's rack slot carried by the
    pointer, in ten steps, to square (column, row) and dropped there with
    a click."""
    (sx, sy), (qx, qy) = simrun.slot_point(player, slot), simrun.drop_pointer(column, row)
    for step in range(1, 11):
        await seat.move(sx + (qx - sx) * step // 10, sy + (qy - sy) * step // 10)
        await asyncio.sleep(0.03)
    await asyncio.sleep(0.4)
    await seat.click(qx, qy, hold=0.2)


async def rooms_at_title(base, count):
    """The seats of the hosts of count new rooms, each joined and its room
    left at the title."""
    seats = []
    for _ in range(count):
        code, token = roomclient.create_room(base)
        seats.append(await roomclient.Seat(base, code, token).join())
    return seats


async def exit_from_title(seats, seconds=15):
    """E from each seat at the title, then each room's end waited for up to
    seconds."""
    for seat in seats:
        await seat.key("e")
    for seat in seats:
        await seat.wait_for(lambda: seat.ended, seconds)


async def start_game(host, names):
    """From the title: the entry of the names, and the game begins."""
    await settle(host, 0.5, 10)
    await answer(host, "s")
    await enter_names(host, names, pause=0)
    return await host.wait_for(lambda: host.state.get("playing"), 20)


async def one_room(base, play_seconds, limit, result):
    """Makes a room, starts a game of COMP1 and COMP2 and watches it to its
    end: by itself, or held to an end after play_seconds when that is given.
    Then the hall of fame, NO, Exit. Fills result."""
    code, token = roomclient.create_room(base)
    await one_room_again(base, code, token, play_seconds, limit, result)


async def one_room_again(base, code, token, play_seconds, limit, result):
    """The same in a room already made, its host's token given."""
    start = time.monotonic()
    host = await roomclient.Seat(base, code, token).join()
    result["seat"] = host
    result["serial"] = host.room
    await start_game(host, ("comp1", "comp2"))
    result["game_started"] = time.monotonic()
    if play_seconds is not None:
        await host.wait_for(lambda: not host.state.get("playing"), play_seconds)
        if host.state.get("playing"):
            # The held button ends a game of computer opponents alone.
            await host.send(bytes([roomclient.PRESS, 1, 0, 1, 0, 1]))
            await host.wait_for(lambda: not host.state.get("playing"), 30)
            await host.send(bytes([roomclient.RELEASE, 1, 0, 1, 0, 1]))
    left = limit - (time.monotonic() - start)
    await host.wait_for(lambda: not host.state.get("playing"), max(left, 1))
    result["game_seconds"] = time.monotonic() - result["game_started"]
    await settle(host, 1.5, 30)
    await answer(host, "f")
    await answer(host, "n")
    await host.key("e")
    await host.wait_for(lambda: host.ended, 15)
    result["ended"] = host.ended
    result["bytes"] = host.bytes


async def run_rooms(base, count, play_seconds=None, limit=1800, spread=0.05, on_started=None):
    """count rooms at once; a list of results (one dict a room)."""
    results = [dict() for _ in range(count)]

    async def guarded(i):
        await asyncio.sleep(i * spread)
        try:
            await asyncio.wait_for(one_room(base, play_seconds, limit, results[i]), limit + 120)
        except Exception as error:  # counted as a lost room
            results[i]["error"] = repr(error)

    tasks = [asyncio.create_task(guarded(i)) for i in range(count)]
    if on_started:
        await on_started(results)
    await asyncio.gather(*tasks)
    return results


def referee(source, path):
    done = subprocess.run([sys.executable, os.path.join(source, "tests", "referee", "referee.py"), path],
                          capture_output=True, text=True)
    return done.returncode == 0, done.stdout + done.stderr


def room_processes(server_pid):
    """The pids of the server's room processes."""
    try:
        with open("/proc/%d/task/%d/children" % (server_pid, server_pid)) as f:
            return [int(p) for p in f.read().split()]
    except OSError:
        return []


async def room_process(server_pid, serial, seconds=10):
    """The pid of room serial's process (its --listen path lies in the
    room's own folder), waited for up to seconds; None when it never ran."""
    end = time.monotonic() + seconds
    while True:
        for pid in room_processes(server_pid):
            try:
                with open("/proc/%d/cmdline" % pid, "rb") as f:
                    arguments = f.read().decode(errors="replace").split("\0")
            except OSError:
                continue
            if "--listen" in arguments[:-1]:
                listen = arguments[arguments.index("--listen") + 1]
                if os.path.basename(os.path.dirname(listen)) == str(serial):
                    return pid
        if time.monotonic() > end:
            return None
        await asyncio.sleep(0.05)


def cpu_seconds(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except OSError:
        return None


def pss_kib(pid):
    """Proportional set size: the room's own memory plus its share of what
    the rooms share (the program's code)."""
    return harness.process_kib(pid, "Pss", "smaps_rollup")


async def human_game(base):
    """A room of two human players, the host's seat playing player 1 and a
    guest's seat player 2: (the seat whose player is to move, the other),
    both joined and the first turn begun; None when it did not begin."""
    code, token = roomclient.create_room(base)
    host = await roomclient.Seat(base, code, token).join()
    guest = await roomclient.Seat(base, code).join()
    await settle(host, 0.5, 10)
    await host.send(bytes([roomclient.SEATS, 1, 2, 0, 0]))
    await host.wait_for(lambda: host.state.get("players") == [1, 2, 0, 0], 5)
    await answer(host, "s")
    await enter_names(host, ("ann", "bob"))
    if not await host.wait_for(lambda: host.state.get("playing") and host.state.get("act") in (1, 2), 30):
        return None
    seats = {1: host, 2: guest}
    act = host.state["act"]
    return seats[act], seats[3 - act]


async def moving_hand(base, seconds, result, rate=60):
    """A human game whose acting hand moves the pointer continuously, rate
    moves a second, for seconds; fills result."""
    pair = await human_game(base)
    if pair is None:
        result["error"] = "no turn began"
        return
    mover, other = pair
    result["started"] = True
    end = time.monotonic() + seconds
    i = 0
    while time.monotonic() < end:
        await mover.move(100 + i % 300, 200 + (i // 300) % 100)
        i += 1
        await asyncio.sleep(1 / rate)
    result["moves"] = i
    result["other_bytes"] = other.bytes
    await mover.leave()
    await other.leave()


async def pointer_latency(base, samples=200, pair=None):
    """The acting hand's move to the pointer at the other seat, in ms; in a
    game of its own, or in pair's (mover, other), begun before."""
    pair = pair or await human_game(base)
    if pair is None:
        return []
    mover, other = pair
    times = []
    for i in range(samples):
        x, y = 100 + (i * 7) % 400, 150 + (i * 3) % 200
        sent = time.monotonic()
        await mover.move(x, y)
        if await other.wait_for(lambda: other.pointer[:2] == (x, y), 2):
            times.append((time.monotonic() - sent) * 1000)
        await asyncio.sleep(0.02)
    await mover.leave()
    await other.leave()
    return times
