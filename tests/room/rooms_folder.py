#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The rooms' folder against an operator's slip and damaged files, on
loopback: a second server on another address of the same port and play
folder ends at once and leaves the first one's rooms alone; a server that
finds a FIFO or a link to a device in place of a room's seats, a room's
folder that is a link, seats with a code no server issued, or a copy of
another room's seats, starts all the same, takes over only the rooms that
are whole (those whose seats an earlier server wrote without the room's
serial among them, their seats then written again) and ends the others.

Arguments: the build folder, the source folder."""
import asyncio
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import roomclient  # noqa: E402
import serverfixture  # noqa: E402

build, source = sys.argv[1], sys.argv[2]
check = serverfixture.check


def server_command(server, address):
    return [os.path.join(build, "korvelin-server"), "--address", address, "--port", str(server.port),
            "--play", server.play, "--site", os.path.join(source, "web"), "--data",
            os.path.join(source, "data"), "--records", server.records]


async def second_server():
    server = serverfixture.Server(build, source)
    code, token = roomclient.create_room(server.base)
    host = await roomclient.Seat(server.base, code, token).join()
    log = open(os.path.join(server.folder, "second.log"), "w+")
    second = subprocess.Popen(server_command(server, "127.0.0.2"), stdout=subprocess.DEVNULL, stderr=log)
    try:
        status = second.wait(10)
    except subprocess.TimeoutExpired:
        second.kill()
        second.wait()
        status = None
    log.seek(0)
    said = log.read()
    check(status == 1, "a second server on another address of the port ran on (status %r)" % status)
    check("another server runs the rooms of port %d" % server.port in said,
          "the second server did not say why it ended: %r" % said)
    await asyncio.sleep(0.5)
    check(not host.closed, "the first server's seat was closed: %r" % (host.closed,))
    check("ended" not in server.log_text(), "the first server's room ended:\n" + server.log_text())
    check(os.path.isdir(os.path.join(server.play, "rooms", str(server.port), str(host.room))),
          "the first server's room lost its folder")
    again, again_token = roomclient.create_room(server.base)
    other = await roomclient.Seat(server.base, again, again_token).join()
    check(other.room == host.room + 1, "the first server numbered its next room %r" % other.room)
    for seat in (host, other):
        await seat.leave()
    server.remove()


def damaged_folders():
    server = serverfixture.Server(build, source)
    rooms = {}
    for what in ("fifo", "device", "linked folder", "forged code", "copied seats", "copied from", "whole",
                 "written before serials"):
        code, _ = roomclient.create_room(server.base)
        rooms[what] = len(rooms) + 1
    folder = os.path.join(server.play, "rooms", str(server.port))
    # Every room's process runs on without its server.
    server.kill_server(signal.SIGKILL)

    def room(what, name=""):
        return os.path.join(folder, str(rooms[what]), name)

    os.unlink(room("fifo", "seats"))
    os.mkfifo(room("fifo", "seats"), 0o600)
    os.unlink(room("device", "seats"))
    os.symlink("/dev/zero", room("device", "seats"))
    elsewhere = tempfile.mkdtemp(prefix="korvelin-elsewhere-")
    shutil.move(room("linked folder"), os.path.join(elsewhere, "3"))
    os.symlink(os.path.join(elsewhere, "3"), room("linked folder").rstrip("/"))
    with open(room("forged code", "seats")) as f:
        seats = f.read()
    with open(room("forged code", "seats"), "w") as f:
        f.write(re.sub(r"code [0-9a-f]{32}", "code " + os.urandom(16).hex(), seats))
    shutil.copyfile(room("copied from", "seats"), room("copied seats", "seats"))
    # Seats as a server before serials were kept wrote them.
    with open(room("written before serials", "seats")) as f:
        seats = f.read()
    with open(room("written before serials", "seats"), "w") as f:
        f.write(re.sub(r"serial \d+\n", "", seats.replace("korvelin-room-seats 2", "korvelin-room-seats 1")))

    started = time.monotonic()
    try:
        again = serverfixture.Server(build, source, play=server.play, records=server.records, port=server.port,
                                     answer_within=10)
    except RuntimeError:
        check(False, "the server did not start with damaged rooms' files")
        server.stop()
        return
    print("a server over damaged rooms' files answered after %.2f s" % (time.monotonic() - started))
    end = time.monotonic() + 10
    while time.monotonic() < end and again.log_text().count(" ended (") < 4:
        time.sleep(0.1)
    log = again.log_text()
    for what, adopted in (("fifo", False), ("device", False), ("linked folder", False),
                          ("forged code", False), ("copied seats", False), ("copied from", True),
                          ("whole", True), ("written before serials", True)):
        said = "room %d adopted" % rooms[what] in log
        check(said == adopted, "the room with %s was %s" % (what, "adopted" if said else "not adopted"))
    with open(room("written before serials", "seats")) as f:
        check("serial %d\n" % rooms["written before serials"] in f.read(),
              "seats written before serials were not written again with the room's serial")
    check(os.path.islink(room("linked folder").rstrip("/")) and os.path.isdir(os.path.join(elsewhere, "3")),
          "what the linked room's folder pointed to was touched")
    again.remove()
    server.remove()
    shutil.rmtree(elsewhere, ignore_errors=True)


asyncio.run(asyncio.wait_for(second_server(), 60))
damaged_folders()
serverfixture.finish("rooms' folder: one server a port, and only whole rooms taken over")
