#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A room played by three scripted seats through korvelin-server on
loopback: the host makes the room and two guests join; a wrong room code,
a forged seat token and a foreign page are refused; the host places
seats 2 and 3 on players 3 and 2 (a guest cannot, nor can the host during
a game) and types three names; the seat whose player is to move places a tile the referee's rule
allows while another seat's click changes nothing (no move in the record,
the drop counter rose), and a carried tile held still sends no frames; a guest leaves and comes back to its own seat with
its token; QUIT, YES, the hall of fame, NO and Exit; every seat's picture
is the same at each checkpoint, and the referee passes the room's record.

Arguments: the build folder (korvelin-server, korvelin-room), the source
folder, and a folder for the pictures of a failure (the current one unless
given)."""

import asyncio
import os
import subprocess
import sys
import time
import urllib.request

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "e2e"))
import roomclient  # noqa: E402
import roomload  # noqa: E402
import serverfixture  # noqa: E402
import simrun  # noqa: E402

build, source = sys.argv[1], sys.argv[2]
shots = sys.argv[3] if len(sys.argv) > 3 else os.getcwd()
check = serverfixture.check


async def changed(seat, frames, limit=10):
    """Waits until the seat has had a frame since it had `frames`."""
    return await seat.wait_for(lambda: seat.frames > frames, limit)


async def answer(seat, key, seats):
    """A key at a question, once the picture has settled after it changed."""
    frames = seat.frames
    await seat.key(key)
    check(await changed(seat, frames), "the key %r changed nothing" % key)
    await settle(seats, quiet=1.0)


async def settle(seats, quiet=0.8, limit=20):
    """Waits until no seat has had a frame for `quiet` seconds."""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if all(time.monotonic() - s.last_frame >= quiet for s in seats):
            return True
        await asyncio.sleep(0.1)
    return False


async def same_pictures(seats, where):
    await settle(seats)
    first = seats[0]
    for other in seats[1:]:
        if not check(other.pixels == first.pixels and other.palette == first.palette,
                     "%s: seat %d's picture differs from seat %d's" % (where, other.seat, first.seat)):
            for s in (first, other):
                s.save_ppm(os.path.join(shots, "%s-seat%d.ppm" % (where.replace(" ", "-"), s.seat)))


async def type_text(seat, text):
    for c in text:
        await seat.key(c)
        await asyncio.sleep(0.05)


async def refusals(server, code):
    """A wrong room code, a forged token and a foreign page get nothing."""
    wrong = roomclient.Seat(server.base, "0" * 32)
    await wrong.join()
    check(wrong.closed and wrong.closed[0] == 4404 and not wrong.seat,
          "a wrong room code was not refused: %r" % (wrong.closed,))
    try:
        urllib.request.urlopen(server.base + "/r/" + "0" * 32, timeout=5)
        check(False, "the page of a wrong room code was served")
    except urllib.error.HTTPError as error:
        check(error.code == 404, "a wrong room code's page answered %d" % error.code)
    forged = roomclient.Seat(server.base, code, token="f" * 32)
    await forged.join()
    check(forged.closed and forged.closed[0] == 4403 and not forged.seat,
          "a forged seat token was not refused: %r" % (forged.closed,))
    foreign = roomclient.Seat(server.base, code, origin="http://elsewhere.example")
    try:
        await foreign.join()
        check(False, "a page of another origin was let in")
    except Exception:  # the upgrade is answered 403
        pass
    status, _ = roomclient.post(server.base, "/rooms/new", origin="http://elsewhere.example")
    check(status == 403, "a page of another origin could make a room code (%d)" % status)


async def main():
    server = serverfixture.Server(build, source)
    code, token = roomclient.create_room(server.base)
    host = await roomclient.Seat(server.base, code, token).join()
    check(host.seat == 1, "the host's token gave seat %d" % host.seat)
    guests = [await roomclient.Seat(server.base, code).join() for _ in range(2)]
    check([g.seat for g in guests] == [2, 3], "the guests sat at %r" % [g.seat for g in guests])
    seats = [host] + guests
    await refusals(server, code)
    serial = host.room
    await same_pictures(seats, "the title")

    # Before the game only the host acts: a guest's key does nothing.
    await guests[0].key("s")
    await asyncio.sleep(0.5)
    check(host.state.get("dropped", 0) >= 1, "a guest's key at the title was not dropped")
    # The host places the seats: seat 3 plays player 2 and seat 2 player 3.
    # A guest cannot.
    dropped = host.state["dropped"]
    await guests[0].send(bytes([roomclient.SEATS, 2, 1, 3, 0]))
    await host.send(bytes([roomclient.SEATS, 1, 3, 2, 0]))
    await host.wait_for(lambda: host.state.get("players") == [1, 3, 2, 0], 5)
    check(host.state.get("players") == [1, 3, 2, 0], "the host's placing of the seats gave %r" % host.state)
    check(host.state["dropped"] == dropped + 1, "a guest's placing of the seats was not dropped")
    await host.key("s")
    await asyncio.sleep(0.8)
    for name in ("ann", "bob", "cat"):
        await type_text(host, name)
        await host.key("\r")
        await asyncio.sleep(0.2)
    await host.key("\r")

    record = await server.wait_record(serial, lambda r: any(e["ev"] == "turn" for e in r), 30)
    if not check(record is not None, "no turn began"):
        return server
    await same_pictures(seats, "the first turn")
    found = await roomload.fitting_turn(server, serial, seats)
    if not check(found is not None, "no tile of the rack fitted anywhere in four turns"):
        return server
    record, turn, mover, (slot, tile, (column, row), _) = found
    player = turn["player"]
    seat_of_player = mover.seat
    other = seats[seat_of_player % 3]
    check(host.state["act"] == mover.seat, "seat %d acts in player %d's turn" % (host.state["act"], player))

    # The other seat clicks a tile of the mover's rack and a square: nothing.
    sx, sy = simrun.slot_point(player, slot)
    qx, qy = simrun.drop_pointer(column, row)
    dropped = host.state["dropped"]
    before = bytes(host.pixels)
    await other.click(sx, sy)
    await asyncio.sleep(0.3)
    await other.click(qx, qy)
    await asyncio.sleep(1.0)
    check(not any(e["ev"] == "place" for e in server.record(serial)), "another seat's clicks placed a tile")
    check(host.state["dropped"] > dropped, "another seat's clicks were not counted as dropped")
    check(bytes(host.pixels) == before, "another seat's clicks changed the picture")

    # The mover places the tile. Carried and held still, the tile needs no
    # frame after the one that lifted it: no seat sees it blink.
    await roomload.lift(mover, player, slot)
    still = [s.frames for s in seats]
    await asyncio.sleep(1.0)
    check([s.frames for s in seats] == still,
          "a still carried tile sent %r frames in a second" % [s.frames - f for s, f in zip(seats, still)])
    await roomload.carry_and_drop(mover, player, slot, column, row)
    record = await server.wait_record(serial, lambda r: any(e["ev"] == "place" for e in r), 10)
    places = [e for e in (record or []) if e["ev"] == "place"]
    if not check(len(places) == 1 and places[0]["player"] == player and places[0]["tile"] == tile and
                 (places[0]["col"], places[0]["row"]) == (column, row),
                 "the mover's placement is %r, not tile %d on (%d, %d) (player %d, slot %d)"
                 % (places, tile, column, row, player, slot)):
        mover.save_ppm(os.path.join(shots, "placement.ppm"))
    await same_pictures(seats, "after the placement")

    # A guest goes and comes back with its token: the same seat, the whole picture.
    guest = guests[1]
    await guest.leave()
    await asyncio.sleep(0.3)
    back = await roomclient.Seat(server.base, code, guest.token).join()
    check(back.seat == guest.seat, "a guest came back to seat %d, not %d" % (back.seat, guest.seat))
    seats[2] = back
    mover = seats[seat_of_player - 1]
    # During a game the seats stay where they are.
    await host.send(bytes([roomclient.SEATS, 1, 2, 3, 0]))
    await asyncio.sleep(0.3)
    check(host.state["players"] == [1, 3, 2, 0], "the seats were placed again during a game")
    await same_pictures(seats, "after the guest came back")

    # QUIT, YES: the mover ends the game; the host has the rest.
    await answer(mover, "q", seats)
    await mover.key("y")
    # Every player enters the scratch play folder's low hall of fame.
    record = await server.wait_record(serial, lambda r: sum(e["ev"] == "hall" for e in r) == 3, 40)
    check(record is not None, "the game did not end with three entries in the hall of fame after QUIT, YES")
    await asyncio.sleep(0.8)
    await settle(seats, quiet=1.2)
    await same_pictures(seats, "the hall of fame")
    check(host.state["act"] == 1, "seat %d acts after the game" % host.state["act"])
    await answer(host, "f", seats)
    await answer(host, "n", seats)
    await same_pictures(seats, "the title after the game")
    await host.key("e")
    ended = await host.wait_for(lambda: host.ended, 15)
    if not ended:
        host.save_ppm(os.path.join(shots, "exit.ppm"))
    check(ended and host.ended["why"] == "exit" and host.ended["status"] == 0,
          "the room did not end with the game's exit: %r" % (host.ended,))
    for s in seats[1:]:
        await s.wait_for(lambda: s.ended, 5)
        check(s.ended is not None, "seat %d was not told the room ended" % s.seat)

    for s in seats:
        check(s.fault is None, "seat %d could not read a message: %s" % (s.seat, s.fault))
    record = server.record(serial)
    referee = subprocess.run([sys.executable, os.path.join(source, "tests", "referee", "referee.py"),
                              server.record_path(serial)], capture_output=True, text=True)
    check(referee.returncode == 0, "the referee refused the room's record:\n" + referee.stdout + referee.stderr)
    log = server.log_text()
    check(code not in log and token not in log and guest.token not in log, "a secret is in the server's log")
    return server


server = asyncio.run(asyncio.wait_for(main(), 240))
serverfixture.finish("room play: passed", [("the server", server)])
