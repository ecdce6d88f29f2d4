#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The server's Debian package: built by tools/build_server_deb.sh with the
game package's Debian flags, looked at with lintian, its unit checked with
systemd-analyze (verified; an exposure of at most 2.0 offline), unpacked
into a scratch root and run there as its unit runs it, without a running
systemd: --check passes, the server says READY=1 on NOTIFY_SOCKET once it
listens, and a restart as the unit makes one (SIGTERM to the server alone,
KillMode=process, then the server again) keeps a room and its seat.

Usage: server_package.py KORVELIN_SIM SOURCE_DIR PACKAGE_BUILD_DIR
Exits 77 (skipped) when a tool it needs is missing."""
import asyncio
import gzip
import os
import re
import shlex
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

sim, source, build = sys.argv[1], sys.argv[2], sys.argv[3]
sys.path.insert(0, os.path.join(source, "tests", "room"))
TOOLS = ("cpack", "dpkg-deb", "dpkg-buildflags", "dpkg-shlibdeps", "lintian", "systemd-analyze")
UNIT = "lib/systemd/system/korvelin-server.service"
failures = []


def check(condition, text):
    if not condition:
        failures.append(text)
    return condition


def run(*args, **kw):
    return subprocess.run(args, capture_output=True, text=True, timeout=900, **kw)


missing = [t for t in TOOLS if shutil.which(t) is None]
try:
    import roomclient  # noqa: E402
    import serverfixture  # noqa: E402
except ImportError as error:
    missing.append(str(error))
if missing:
    print("SKIPPED: missing %s" % ", ".join(missing))
    sys.exit(77)

made = run("bash", os.path.join(source, "tools", "build_server_deb.sh"), build,
           env=dict(os.environ, CMAKE_BUILD_PARALLEL_LEVEL="6"))
if made.returncode != 0:
    print(made.stdout + made.stderr)
    sys.exit(1)
package = made.stdout.split()[-1]
root = tempfile.mkdtemp(prefix="korvelin-server-root-")
play = os.path.join(root, "var", "lib", "korvelin-server")


def the_unit():
    with open(os.path.join(root, UNIT)) as f:
        return f.read()


def unit_command(unit):
    """The unit's ExecStart as the unpacked root runs it: the package's own
    paths under the root, the state directory made there."""
    line = re.search(r"^ExecStart=(.*)$", unit, re.M).group(1)
    options = "--address 127.0.0.1 --port %d" % port
    words = shlex.split(line.replace("${STATE_DIRECTORY}", play).replace("$KORVELIN_SERVER_OPTIONS", options))
    return [os.path.join(root, w[1:]) if w.startswith("/usr/") else w for w in words]


def lintian():
    done = run("lintian", "--tag-display-limit", "0", package)
    complaints = [line for line in done.stdout.splitlines() if re.match(r"^[EW]: ", line)]
    check(not complaints, "lintian complains about the server package:\n" + "\n".join(complaints))


def contents():
    done = run("dpkg-deb", "-c", package)
    for path in ("./usr/sbin/korvelin-server", "./usr/libexec/korvelin-server/korvelin-room",
                 "./usr/share/korvelin-server/room/room.html", "./usr/share/korvelin-server/data/HALL2.SCR",
                 "./usr/share/man/man8/korvelin-server.8.gz", "./" + UNIT, "./etc/default/korvelin-server"):
        check(path in done.stdout, "the package lacks %s" % path)
    run("dpkg-deb", "-x", package, root)
    # Every release of NEWS.md, as in the game's change log.
    with open(os.path.join(source, "NEWS.md")) as f:
        notes = f.read()
    news = re.findall(r"^## ([0-9.]+) \(", notes, re.M)
    with gzip.open(os.path.join(root, "usr/share/doc/korvelin-server/changelog.gz"), "rt") as f:
        changelog = f.read()
    logged = re.findall(r"^korvelin-server \(([0-9.]+)\) unstable; urgency=medium$", changelog, re.M)
    check(logged == news, "the server's change log holds the releases %s, not %s" % (logged, news))
    words = " ".join(changelog.replace("*", " ").split())
    for item in re.findall(r"^- (.*)$", notes, re.M):
        check(" ".join(item.split()[:6]) in words, "the server's change log lacks the item %r" % item)


def unit_checks():
    unit = the_unit()
    for setting in ("Type=notify", "KillMode=process", "DynamicUser=yes", "StateDirectory=korvelin-server",
                    "ProtectSystem=strict", "PrivateTmp=yes", "NoNewPrivileges=yes",
                    "RestrictAddressFamilies=", "SystemCallFilter=", "MemoryMax=", "TasksMax="):
        check(re.search("^" + re.escape(setting), unit, re.M), "the unit lacks %s" % setting)
    done = run("systemd-analyze", "security", "--offline=yes", os.path.join(root, UNIT))
    found = re.search(r"Overall exposure level for \S+: ([0-9.]+)", done.stdout)
    check(found and float(found.group(1)) <= 2.0,
          "the unit's exposure is %s, not at most 2.0" % (found.group(1) if found else done.stdout[-300:]))
    # Verified with the unpacked programs in the package's places.
    moved = os.path.join(root, "korvelin-server.service")
    with open(moved, "w") as f:
        f.write(re.sub(r"(?<=[ =])/usr/", root + "/usr/", unit))
    done = run("systemd-analyze", "verify", "--man=no", moved)
    check(done.returncode == 0, "systemd-analyze verify: " + done.stdout + done.stderr)


def ready_listener():
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
    path = os.path.join(root, "notify")
    listener.bind(path)
    listener.settimeout(10)
    return listener, path


def next_state(listener):
    try:
        return listener.recv(256).decode()
    except socket.timeout:
        return ""


async def restart_keeps_a_room():
    os.makedirs(play, mode=0o700)
    command = unit_command(the_unit())
    done = run(*(command + ["--check"]))
    check(done.returncode == 0, "--check refused the unit's settings: " + done.stderr)
    listener, path = ready_listener()
    log = open(os.path.join(root, "server.log"), "w")
    env = {"PATH": "/usr/bin:/bin", "NOTIFY_SOCKET": path}
    server = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=log)
    said = next_state(listener)
    check(said == "READY=1", "the server said %r on NOTIFY_SOCKET, not READY=1" % said)
    base = "http://127.0.0.1:%d" % port
    page = urllib.request.urlopen(base + "/room.html", timeout=5)
    check(page.status == 200, "the server was not listening when it said it was ready")
    # Every file the room page loads comes with the package.
    for name in re.findall(r'(?:src|href)="/([^"]+)"', page.read().decode()):
        try:
            status = urllib.request.urlopen(base + "/" + name, timeout=5).status
        except urllib.error.HTTPError as error:
            status = error.code
        check(status == 200, "the room page's %s is not served from the package (%d)" % (name, status))
    code, token = roomclient.create_room(base)
    host = await roomclient.Seat(base, code, token).join()
    # systemctl restart with KillMode=process: SIGTERM to the server alone.
    server.send_signal(signal.SIGTERM)
    server.wait(10)
    said = next_state(listener)
    check(said == "STOPPING=1", "the server said %r on NOTIFY_SOCKET as it stopped" % said)
    server = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=log)
    check(next_state(listener) == "READY=1", "the server started again did not say READY=1")
    back = await roomclient.Seat(base, code, host.token).join()
    check(back.seat == 1 and back.room == host.room, "the room was not kept over a restart: %r" % (back.closed,))
    await back.leave()
    server.send_signal(signal.SIGTERM)
    server.wait(10)
    fixture = serverfixture.Server.__new__(serverfixture.Server)
    fixture.port, fixture.play = port, play
    fixture.end_rooms()


port = serverfixture.free_port()
try:
    lintian()
    contents()
    unit_checks()
    asyncio.run(asyncio.wait_for(restart_keeps_a_room(), 60))
finally:
    if failures and os.path.exists(os.path.join(root, "server.log")):
        print(open(os.path.join(root, "server.log")).read())
    shutil.rmtree(root, ignore_errors=True) if not os.environ.get("KEEP") else print(root)
if failures:
    print("\n".join(failures))
    sys.exit(1)
print("server package: lintian-clean, unit exposure at most 2.0, ready and restarted with its room")
