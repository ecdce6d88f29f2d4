#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Two korvelin-servers behind Debian's haproxy on loopback, routing by the
room code in the path: rooms made through the proxy land on both servers,
each room's requests reach the server that holds it, and a game is played
and refereed in each. The servers share one play folder, so one hall of
fame serves both.

Arguments: the build folder, the source folder."""
import asyncio
import os
import sys
import urllib.request

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import roomclient  # noqa: E402
import roomload  # noqa: E402
import serverfixture  # noqa: E402

build, source = sys.argv[1], sys.argv[2]
proxy = serverfixture.Proxy.of_two_servers(build, source, "korvelin-proxy-", ("--proxy", "127.0.0.1"))
servers, base = proxy.servers, proxy.base
proxy.wait_ready()
check = serverfixture.check


async def main():
    # Rooms are made one at a time, to see which server each landed on.
    where = []
    for _ in range(8):
        code, token, landed_on = proxy.make_room(roomclient.create_room, 50)
        where.append((code, token, landed_on))
    landed = {w for _, _, w in where}
    check(landed == {0, 1}, "the rooms landed on servers %r only" % landed)

    async def play_in(code, token, server):
        result = {}
        host = await roomclient.Seat(base, code, token).join()
        guest = await roomclient.Seat(base, code).join()
        check(host.seat == 1 and guest.seat == 2,
              "a room through the proxy gave seats %d and %d" % (host.seat, guest.seat))
        await guest.leave()
        await host.leave()
        # The same room again, as its host comes back through the proxy.
        await roomload.one_room_again(base, code, host.token, 4, 120, result)
        if not check(result.get("ended") and result["ended"].get("why") == "exit",
                     "a room on server %s did not finish: %r" % (server, result.get("ended"))):
            return
        ok, text = roomload.referee(source, servers[server].record_path(result["serial"]))
        check(ok, "the referee refused a record of server %d:\n%s" % (server, text))

    await asyncio.gather(*(play_in(c, t, w) for c, t, w in where))

    # A client's own X-Forwarded-For, an empty last entry too, costs the
    # servers nothing: the proxy adds its own after it.
    for value in ("203.0.113.7,", "203.0.113.7, ", "not an address"):
        for _ in range(4):  # the proxy takes turns with the servers
            request = urllib.request.Request(base + "/room.html", headers={"X-Forwarded-For": value})
            try:
                urllib.request.urlopen(request, timeout=5).read()
            except OSError as error:
                check(False, "a request with X-Forwarded-For %r failed: %s" % (value, error))
    for i, s in enumerate(servers):
        check(s.process.poll() is None, "server %d ended after a forged X-Forwarded-For" % i)


proxy.run(main, 240, "two servers: %d rooms through the proxy, played and refereed" % 8)
