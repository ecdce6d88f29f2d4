#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A server stopped (SIGTERM, "restart") or killed (SIGKILL, "crash") while
two games are on: a human game of two seats in its first turn and a game of
two computer opponents watched by its host. A new server on the same play
folder and port takes both rooms over: the same processes, every seat back
in its own seat with its token within 5 s of the stop, the picture moving
again; then the human game's mover places a tile and quits, the computer
game runs to its end, both rooms are left by Exit, the referee passes both
records and the hall of fame is whole. In a planned stop the seats are
closed with 1012.

Arguments: the build folder, the source folder, restart | crash."""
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

build, source, mode = sys.argv[1], sys.argv[2], sys.argv[3]
check = serverfixture.check
BACK_WITHIN = 5.0


async def come_back(base, code, token, since):
    """The seat joins again, as a page does, until a server takes it; the
    seat and the seconds from `since` to its first picture."""
    while time.monotonic() - since < 20:
        seat = roomclient.Seat(base, code, token)
        try:
            await seat.join()
        except (OSError, Exception):  # nobody listens yet
            await asyncio.sleep(0.05)
            continue
        if seat.seat and seat.frames:
            return seat, time.monotonic() - since
        await asyncio.sleep(0.05)
    return None, None


def hall_whole(play):
    with open(os.path.join(play, "HALL2.SCR"), "rb") as f:
        lines = f.read().split(b"\r\n")
    entry = re.compile(rb"^.{0,10}\r\n[ 0-9]\d/[A-Z]{3}/\d{4}\r\n-?\d+$")
    return len(lines) == 37 and lines[-1] == b"" and all(
        entry.match(b"\r\n".join(lines[3 * i:3 * i + 3])) for i in range(12))


async def human_room(server):
    code, token = roomclient.create_room(server.base)
    host = await roomclient.Seat(server.base, code, token).join()
    guest = await roomclient.Seat(server.base, code).join()
    await roomload.settle(host, 0.5, 10)
    await roomload.answer(host, "s")
    await roomload.enter_names(host, ("ann", "bob"))
    check(await server.wait_record(host.room, lambda r: any(e["ev"] == "turn" for e in r), 30),
          "the human game did not begin")
    await roomload.settle(host, 1.0, 20)
    return code, [host, guest]


async def place_and_quit(server, seats, serial):
    """The seat to act places a tile the rule allows, then QUIT, YES, the
    hall of fame, NO and Exit from the host."""
    found = await roomload.fitting_turn(server, serial, seats)
    if not check(found is not None, "no tile of the rack fitted anywhere in four turns"):
        return
    _, turn, mover, (slot, tile, (column, row), _) = found
    await roomload.lift(mover, turn["player"], slot)
    await roomload.carry_and_drop(mover, turn["player"], slot, column, row)
    record = await server.wait_record(serial, lambda r: any(e["ev"] == "place" for e in r), 10)
    check(record is not None, "the mover's tile was not placed after the restart")
    await roomload.settle(mover, 1.0, 20)
    await roomload.answer(mover, "q")
    await mover.key("y")
    check(await server.wait_record(serial, lambda r: sum(e["ev"] == "hall" for e in r) == 2, 40),
          "the human game did not end with its entries after QUIT, YES")


async def leave_by_exit(host):
    await roomload.settle(host, 1.5, 30)
    await roomload.answer(host, "f")
    await roomload.answer(host, "n")
    await host.key("e")
    await host.wait_for(lambda: host.ended, 15)
    check(host.ended and host.ended.get("why") == "exit",
          "a room did not end with the game's exit: %r" % (host.ended,))


async def main():
    server = serverfixture.Server(build, source)
    ccode, ctoken = roomclient.create_room(server.base)
    watcher = await roomclient.Seat(server.base, ccode, ctoken).join()
    check(await roomload.start_game(watcher, ("comp1", "comp2")), "the computer game did not begin")
    hcode, human = await human_room(server)
    serials = {ccode: watcher.room, hcode: human[0].room}
    before = sorted(server.room_processes())
    check(len(before) == 2, "not two room processes: %r" % before)
    await asyncio.sleep(0.5)

    stopped = time.monotonic()
    await server.kill_server_async(signal.SIGTERM if mode == "restart" else signal.SIGKILL)
    if mode == "restart":
        for seat in [watcher] + human:
            await seat.wait_for(lambda: seat.closed, 3)
            check(seat.closed and seat.closed[0] == 1012,
                  "seat %d was closed with %r, not 1012" % (seat.seat, seat.closed))
    again = serverfixture.Server(build, source, play=server.play, records=server.records,
                                 port=server.port)
    olds = [(ccode, watcher)] + [(hcode, s) for s in human]
    backs = await asyncio.gather(*(come_back(again.base, code, s.token, stopped) for code, s in olds))
    for (code, old), (new, seconds) in zip(olds, backs):
        if not check(new is not None, "seat %d did not come back" % old.seat):
            return server, again
        check(new.seat == old.seat and new.room == old.room,
              "seat %d of room %d came back as seat %d of room %r" % (old.seat, old.room, new.seat, new.room))
        check(seconds <= BACK_WITHIN, "seat %d was back after %.1f s" % (old.seat, seconds))
    print("back after " + ", ".join("%.2f s" % b[1] for b in backs))
    check(sorted(again.room_processes()) == before, "the rooms are not the same processes: %r, %r"
          % (before, again.room_processes()))
    watcher, human = backs[0][0], [b[0] for b in backs[1:]]
    frames = watcher.frames
    moved = await watcher.wait_for(lambda: watcher.frames > frames + 3, 10)
    # A computers' game that ended meanwhile waits at its question with a
    # still picture; that its room still takes keys is seen when it is left.
    ended = not watcher.state.get("playing") and any(e["ev"] == "end" for e in again.record(serials[ccode]))
    check(moved or ended, "the computer game's picture did not move after the restart")

    async def computer_to_end():
        # The game runs on a while, then the held button ends it.
        await watcher.wait_for(lambda: not watcher.state.get("playing"), 5)
        if watcher.state.get("playing"):
            await watcher.send(bytes([roomclient.PRESS, 1, 0, 1, 0, 1]))
            await watcher.wait_for(lambda: not watcher.state.get("playing"), 60)
            await watcher.send(bytes([roomclient.RELEASE, 1, 0, 1, 0, 1]))
        check(not watcher.state.get("playing"), "the computer game did not end")
        await leave_by_exit(watcher)

    async def human_to_end():
        await place_and_quit(again, human, serials[hcode])
        await leave_by_exit(human[0])

    await asyncio.gather(computer_to_end(), human_to_end())
    for code, serial in serials.items():
        ok, text = roomload.referee(source, again.record_path(serial))
        check(ok, "the referee refused room %d's record:\n%s" % (serial, text))
    check(hall_whole(again.play), "the hall of fame is not whole")
    return server, again


server, again = asyncio.run(asyncio.wait_for(main(), 300))
serverfixture.finish("server %s: both games taken over, played to their end and refereed" % mode,
                     [("the first server", server), ("the second server", again)])
