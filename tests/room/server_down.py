#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Two korvelin-servers behind Debian's haproxy, one of them killed: its
health check fails, every room made while it is down lands on the other
and stays reachable, and when the killed server starts again on its port
its rooms come back with it (the host of a game on it is back in seat 1,
the game still on), while the rooms made meanwhile still answer through
the proxy.

Arguments: the build folder, the source folder."""
import asyncio
import os
import signal
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import roomclient  # noqa: E402
import roomload  # noqa: E402
import serverfixture  # noqa: E402

build, source = sys.argv[1], sys.argv[2]
# Every room comes from the one loopback address.
EXTRA = ("--rooms-per-address", "64")
proxy = serverfixture.Proxy.of_two_servers(build, source, "korvelin-down-", EXTRA)
servers, base = proxy.servers, proxy.base
check = serverfixture.check


async def make_room():
    """A room through the proxy: (code, token, index of its server)."""
    return await asyncio.to_thread(proxy.make_room, roomclient.create_room)


async def main():
    await asyncio.to_thread(proxy.wait_ready)
    # A room on server one with a game on.
    for _ in range(40):
        code, token, where = await make_room()
        if where == 0:
            break
    if not check(where == 0, "no room landed on server one"):
        return
    host = await roomclient.Seat(base, code, token).join()
    check(await roomload.start_game(host, ("comp1", "comp2")), "the game on server one did not begin")

    servers[0].kill_server(signal.SIGKILL)
    await asyncio.sleep(1.6)  # its health check fails twice
    made = []
    for _ in range(8):
        made.append(await make_room())
    check(all(w == 1 for _, _, w in made), "rooms made while server one was down landed on %r"
          % [w for _, _, w in made])

    servers[0] = serverfixture.Server(build, source, play=servers[1].play, records=servers[0].records,
                                      port=servers[0].port, extra=EXTRA)
    await asyncio.sleep(1.0)  # its health check passes again
    back = None
    end = time.monotonic() + 10
    while time.monotonic() < end:
        back = roomclient.Seat(base, code, host.token)
        try:
            await back.join()
        except Exception:  # the proxy has not taken the server back yet
            back = None
        if back and back.seat:
            break
        await asyncio.sleep(0.2)
    check(back and back.seat == 1 and back.room == host.room,
          "the host of server one's room did not come back to it: %r" % (back and back.closed,))
    if back:
        frames = back.frames
        check(await back.wait_for(lambda: back.frames > frames + 3, 10), "the game's picture did not move")
        await back.leave()
    for code2, token2, _ in made:
        seat = await roomclient.Seat(base, code2, token2).join()
        check(seat.seat == 1, "a room made while server one was down is lost: %r" % (seat.closed,))
        await seat.leave()


proxy.run(main, 120, "server down: new rooms went to the other server; its rooms came back with it")
