#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Rooms and their ends, with and without a server:
- a room left without a server ends by itself after its idle time;
- a room whose process died while no server held it is cleaned up by the
  next server, and a seat that comes back is told the room died;
- a room whose seats file is not one the server wrote is not taken over:
  it is told to end, its folder removed, and nobody gets its seats;
- SIGTERM ends a room in a human turn (a tight poll) at once, and a room
  that waits for the hall of fame's lock;
- a room that does not answer SIGTERM (stopped) is killed after its grace
  by the idle sweep, while the server goes on answering;
- an upgrade of the room program drains: a room keeps the program it
  started with, a new room starts the new one, and a server after the
  upgrade tells which room runs which;
- the server refuses a play folder that others may write, and --check says
  what is wrong with the settings and folders.

Arguments: the build folder, the source folder."""
import asyncio
import fcntl
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import roomclient  # noqa: E402
import roomload  # noqa: E402
import serverfixture  # noqa: E402

build, source = sys.argv[1], sys.argv[2]
check = serverfixture.check
# The system call number of flock on this machine's architecture.
FLOCK = {"x86_64": 73, "aarch64": 32}.get(os.uname().machine, 73)


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


async def ended_within(pid, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end and alive(pid):
        await asyncio.sleep(0.05)
    return not alive(pid)


async def human_turn(server):
    """A room of one seat whose host plays two human players, in the first
    turn: the program reads in a tight poll."""
    code, token = roomclient.create_room(server.base)
    host = await roomclient.Seat(server.base, code, token).join()
    await roomload.start_game(host, ("ann", "bob"))
    await roomload.settle(host, 1.0, 20)
    return code, host


async def alone_and_died():
    server = serverfixture.Server(build, source, idle_seconds=2)
    code, host = await human_turn(server)
    (pid,) = server.room_processes()
    second_code, second = await human_turn(server)
    second_pid = [p for p in server.room_processes() if p != pid][0]
    server.kill_server(signal.SIGKILL)
    # The second room dies while no server holds it.
    os.kill(second_pid, signal.SIGKILL)
    check(alive(pid), "a room ended with its server")
    check(await ended_within(pid, 6), "a room without a server did not end after its idle time")
    again = serverfixture.Server(build, source, play=server.play, records=server.records, port=server.port)
    folders = os.listdir(os.path.join(server.play, "rooms", str(server.port)))
    check([f for f in folders if f.isdigit()] == [], "the dead rooms' folders are left: %r" % folders)
    back = await roomclient.Seat(again.base, second_code, second.token).join()
    check(back.ended and back.ended["why"] == "died" and back.closed and back.closed[0] == 1000,
          "a seat of a room that died was told %r, closed %r" % (back.ended, back.closed))
    again.remove()
    server.remove()


async def seats_file_spoiled():
    server = serverfixture.Server(build, source)
    rooms = []
    for _ in range(3):
        code, token = roomclient.create_room(server.base)
        host = await roomclient.Seat(server.base, code, token).join()
        rooms.append((code, host))
    pids = {}
    for pid in server.room_processes():
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            listen = f.read().split(b"\0")
        pids[listen[listen.index(b"--listen") + 1].split(b"/")[2].decode()] = pid
    await server.kill_server_async(signal.SIGKILL)
    folder = os.path.join(server.play, "rooms", str(server.port))
    spoiled = {
        # Another token than the host's, and one that is no token at all.
        str(rooms[0][1].room): lambda text: text.replace(rooms[0][1].token, "0" * 32),
        str(rooms[1][1].room): lambda text: text.replace("seat 2 -", "seat 2 ../../etc/passwd"),
        str(rooms[2][1].room): lambda text: text + "seat 5 " + "1" * 32 + "\n",
    }
    for serial, spoil in spoiled.items():
        path = os.path.join(folder, serial, "seats")
        with open(path) as f:
            text = f.read()
        with open(path, "w") as f:
            f.write(spoil(text))
    again = serverfixture.Server(build, source, play=server.play, records=server.records, port=server.port)
    kept = rooms[0]
    back = await roomclient.Seat(again.base, kept[0], kept[1].token).join()
    check(back.closed and back.closed[0] == 4403 and not back.seat,
          "a host got a seat its token no longer names: %r" % (back.closed,))
    for code, host in rooms[1:]:
        back = await roomclient.Seat(again.base, code, host.token).join()
        check(not back.seat, "a room with a spoiled seats file was taken over")
        pid = pids[str(host.room)]
        check(await ended_within(pid, 8), "a room with a spoiled seats file was not ended")
        end = time.monotonic() + 2
        while time.monotonic() < end and os.path.exists(os.path.join(folder, str(host.room))):
            await asyncio.sleep(0.05)
        check(not os.path.exists(os.path.join(folder, str(host.room))),
              "the folder of a room with a spoiled seats file is left")
    again.remove()
    server.remove()


async def sigterm_in_a_turn():
    server = serverfixture.Server(build, source)
    code, host = await human_turn(server)
    (pid,) = server.room_processes()
    os.kill(pid, signal.SIGTERM)
    check(await ended_within(pid, 2), "SIGTERM did not end a room in a human turn")
    check(await host.wait_for(lambda: host.ended, 5), "the seat was not told its room ended")
    server.remove()


async def sigterm_waiting_for_lock():
    server = serverfixture.Server(build, source)
    code, host = await human_turn(server)
    (pid,) = server.room_processes()
    # Another game holds the play folder's lock as the game ends.
    lock = os.open(server.play, os.O_RDONLY | os.O_DIRECTORY)
    fcntl.flock(lock, fcntl.LOCK_EX)
    await roomload.answer(host, "q")
    await host.key("y")
    end = time.monotonic() + 30
    waiting = False
    while time.monotonic() < end and not waiting:
        with open("/proc/%d/syscall" % pid) as f:
            waiting = f.read().split()[0] == str(FLOCK)
        await asyncio.sleep(0.05)
    if check(waiting, "the room did not wait for the hall of fame's lock"):
        os.kill(pid, signal.SIGTERM)
        check(await ended_within(pid, 2), "SIGTERM did not end a room waiting for the lock")
    os.close(lock)
    server.remove()


async def stopped_room_killed():
    server = serverfixture.Server(build, source, idle_seconds=1, extra=("--unjoined-seconds", "1"))
    roomclient.create_room(server.base)
    (pid,) = server.room_processes()
    os.kill(pid, signal.SIGSTOP)
    started = time.monotonic()
    slowest = 0.0
    while time.monotonic() - started < 12 and alive(pid):
        asked = time.monotonic()
        urllib.request.urlopen(server.base + "/room.html", timeout=5).read()
        slowest = max(slowest, time.monotonic() - asked)
        await asyncio.sleep(0.2)
    check(not alive(pid), "a room that did not answer SIGTERM was not killed")
    check(slowest < 0.5, "the server took %.2f s for a page while it ended a room" % slowest)
    server.remove()


async def upgrade_drains():
    folder = tempfile.mkdtemp(prefix="korvelin-upgrade-")
    program = os.path.join(folder, "korvelin-room")
    shutil.copy(os.path.join(build, "korvelin-room"), program)
    server = serverfixture.Server(build, source, extra=("--room", program))
    old_code, old_token = roomclient.create_room(server.base)
    old = await roomclient.Seat(server.base, old_code, old_token).join()
    # The package manager's way: the new file beside, renamed over the old.
    shutil.copy(os.path.join(build, "korvelin-room"), program + ".new")
    os.rename(program + ".new", program)
    new_code, new_token = roomclient.create_room(server.base)
    new = await roomclient.Seat(server.base, new_code, new_token).join()
    pids = {}
    for pid in server.room_processes():
        pids[os.readlink("/proc/%d/exe" % pid).endswith("(deleted)")] = pid
    check(sorted(pids) == [False, True], "the rooms do not run an old and a new program: %r" % pids)
    server.kill_server()
    again = serverfixture.Server(build, source, play=server.play, records=server.records,
                                 port=server.port, extra=("--room", program))
    for seat, code in ((old, old_code), (new, new_code)):
        back = await roomclient.Seat(again.base, code, seat.token).join()
        check(back.seat == 1, "a room was not taken over after the upgrade")
        await back.leave()
    log = again.log_text()
    check(("room %d runs room program" % old.room) in log and
          re.search(r"room %d runs room program \S+, an earlier one" % old.room, log) and
          re.search(r"room %d runs room program \S+, the installed one" % new.room, log),
          "the server did not tell which room runs which program:\n" + log)
    again.remove()
    server.remove()
    shutil.rmtree(folder, ignore_errors=True)


def refused_folders():
    folder = tempfile.mkdtemp(prefix="korvelin-folders-")
    site, data = os.path.join(source, "web"), os.path.join(source, "data")
    server = os.path.join(build, "korvelin-server")

    def run(play, *extra):
        return subprocess.run([server, "--play", play, "--site", site, "--data", data,
                               "--port", "0"] + list(extra),
                              capture_output=True, text=True, timeout=10)

    cases = []
    for name, mode, above in (("own", 0o700, 0o755), ("others-write", 0o777, 0o755),
                              ("above-others-write", 0o700, 0o777), ("above-sticky", 0o700, 0o1777)):
        parent = os.path.join(folder, name)
        os.makedirs(os.path.join(parent, "play"))
        os.chmod(os.path.join(parent, "play"), mode)
        os.chmod(parent, above)
        cases.append((name, os.path.join(parent, "play"), name in ("own", "above-sticky")))
    for name, play, safe in cases:
        done = run(play, "--check")
        check((done.returncode == 0) == safe, "--check on a play folder %s answered %d: %s"
              % (name, done.returncode, done.stderr))
        if not safe:
            done = run(play)
            check(done.returncode == 1 and "not safe" in done.stderr,
                  "the server took a play folder %s: %s" % (name, done.stderr))
    done = run(cases[0][1], "--check", "--room", "/nonexistent/korvelin-room", "--records", "/nonexistent")
    check(done.returncode == 1 and "room program" in done.stderr and "record folder" in done.stderr,
          "--check did not name a missing room program and record folder: %r" % done.stderr)
    # An idle time the room program would refuse: every room would end at
    # once, so the server refuses it, and so does --check.
    for seconds in ("0", "100000"):
        for how in (("--check",), ()):
            done = run(cases[0][1], "--idle-seconds", seconds, *how)
            check(done.returncode != 0 and "--idle-seconds must be from 1 to 86400" in done.stderr,
                  "%s --idle-seconds %s answered %d: %r" % (" ".join(how) or "the server", seconds,
                                                           done.returncode, done.stderr))
    for _, play, _ in cases:
        os.chmod(os.path.dirname(play), 0o755)
    subprocess.run(["rm", "-rf", folder])


async def main():
    await asyncio.gather(alone_and_died(), sigterm_in_a_turn(), stopped_room_killed(), upgrade_drains(),
                         seats_file_spoiled(), sigterm_waiting_for_lock())


refused_folders()
asyncio.run(asyncio.wait_for(main(), 120))
serverfixture.finish("rooms alone: they end by themselves, are cleaned up, and end when told")
