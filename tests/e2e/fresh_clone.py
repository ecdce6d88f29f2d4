#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What a new player does with a fresh clone, in one clone of the
repository's HEAD (committed work only) in an empty folder, nothing built:

1. `bash tools/play.sh`: it builds, installs and starts the game; its window
   shows the title, E leaves with status 0 and the play folder of a fresh
   XDG_DATA_HOME holds the data files.
2. The README's `cmake --install build --prefix ~/.local` after that
   build, and the installed launcher started the same way: the hall of
   fame the player's first games wrote is still theirs.
3. `bash tools/build_deb.sh` twice, in the clone's own build-deb and in a
   folder elsewhere, a little later: the same package byte for byte, whose
   launcher, unpacked, starts the same way.
4. `bash tools/serve.sh`: it builds the rooms' server and starts it on the
   loopback address; / answers with the room page (no web build here),
   a room code is made, and Ctrl-C (SIGINT to its process group) ends it.
5. `bash tools/build_web.sh`, then `bash tools/serve.sh` again: the front
   page's "Play online" followed in Debian's chromium (tests/e2e/
   fresh_online.mjs: the room page and its scripts load, a room is made,
   its invitation page loads and a second page joins); a SIGTERM to the
   script alone ends its server, which frees the port, and the room goes
   on: serve.sh started again takes it over and both pages are back in
   their seats.

Usage: fresh_clone.py KORVELIN_SIM SOURCE_DIR
Exits 77 (skipped) when a tool it needs is missing."""
import json
import os
import selectors
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import simrun  # noqa: E402
import xwindow as xw  # noqa: E402

TOOLS = ("git", "cmake", "ninja", "cpack", "dpkg-deb", "dpkg-buildflags", "emcmake", "npm", "node",
         "chromium") + xw.TOOLS
TITLE = simrun.TITLE
# Building the game from nothing on a slow machine: generous.
BUILD_SECONDS = 1500

failures = []
# Where each command's output is kept while the test runs.
logs = tempfile.gettempdir()


def check(cond, text):
    if not cond:
        failures.append(text)
    return cond


def run(args, timeout=BUILD_SECONDS, **kw):
    return subprocess.run(args, capture_output=True, text=True, timeout=timeout, **kw)


def title_shot(sim, source, work):
    r, pixels = simrun.title_picture(sim, source, work)
    check(r.status == 123, f"the twin's title run gave {r.status}: {r.stderr}")
    return pixels


def play(name, command, cwd, env, title, data, play_folder, window_seconds=30, kept=None):
    """Starts the command, waits for the window's title picture, leaves it
    with E; then the status must be 0, Good bye said and the play folder
    seeded with the data files, but for the files of kept (name: bytes)
    that the player's games wrote."""
    kept = kept or {}
    slug = "".join(c if c.isalnum() else "-" for c in name)
    out_path = os.path.join(logs, f"{slug}.out")
    with open(out_path, "w") as out:
        game = subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                stdout=out, stderr=subprocess.STDOUT)
        try:
            wid = xw.find_window(game, window_seconds)
            if check(wid is not None, f"{name}: no window opened"):
                window = xw.Window(wid)
                _, ok = xw.wait_for(window, lambda p: p == title, 20)
                check(ok, f"{name}: the window never showed the title")
                window.leave_title(game)
            try:
                game.wait(timeout=20)
            except subprocess.TimeoutExpired:
                pass
        finally:
            if game.poll() is None:
                game.kill()
                game.wait()
    with open(out_path) as f:
        said = f.read()
    check(game.returncode == 0, f"{name}: ended with {game.returncode}:\n{said[-3000:]}")
    check("Good bye ..." in said, f"{name}: no Good bye:\n{said[-3000:]}")
    names = sorted(os.listdir(data))
    held = sorted(os.listdir(play_folder)) if os.path.isdir(play_folder) else []
    if check(held == names, f"{name}: the play folder holds {held}"):
        for n in names:
            with open(os.path.join(data, n), "rb") as a, open(os.path.join(play_folder, n), "rb") as b:
                want = kept.get(n) or a.read()
                check(b.read() == want, f"{name}: the play folder's {n} is not the "
                      + ("player's" if n in kept else "installed one"))


def main():
    sim, source = (os.path.abspath(a) for a in sys.argv[1:3])
    missing = [t for t in TOOLS if shutil.which(t) is None]
    if missing:
        print(f"skipped: {', '.join(missing)} missing (tools/setup.sh installs them)")
        return 77
    global logs
    if run(["git", "-C", source, "rev-parse", "HEAD"], timeout=60).returncode != 0:
        print("skipped: the source is not a git checkout, there is no HEAD to clone")
        return 77
    work = tempfile.mkdtemp(prefix="korvelin-fresh-")
    logs = work
    server = None
    try:
        clone = os.path.join(work, "clone")
        p = run(["git", "clone", "--quiet", "--no-hardlinks", source, clone], timeout=300)
        if not check(p.returncode == 0, f"git clone: {p.stderr}"):
            return report()
        data = os.path.join(clone, "data")
        home = os.path.join(work, "home")
        os.makedirs(home)
        env = dict(os.environ, HOME=home, SDL_AUDIODRIVER="dummy")
        for name in ("SOURCE_DATE_EPOCH", "CXXFLAGS", "CPPFLAGS", "LDFLAGS"):
            env.pop(name, None)
        title = title_shot(sim, source, work)
        server = xw.Server()
        env["DISPLAY"] = server.display

        # 1. The README's first command, in a fresh XDG_DATA_HOME where the
        # player's own would be: the play folder ~/.local/share/korvelin.
        xdg = os.path.join(home, ".local", "share")
        env["XDG_DATA_HOME"] = xdg
        play_folder = os.path.join(xdg, "korvelin")
        play("tools/play.sh", ["bash", "tools/play.sh"], clone, env, title, data, play_folder,
             window_seconds=BUILD_SECONDS)

        # 2. The README's installation after that build, into ~/.local: the
        # hall of fame the player's games wrote meanwhile stays theirs.
        hall = simrun.LOW_HALL
        if os.path.isdir(play_folder):
            simrun.write_low_hall(play_folder)
        prefix = os.path.join(home, ".local")
        p = run(["cmake", "--install", "build", "--prefix", prefix], cwd=clone, env=env)
        if check(p.returncode == 0, f"cmake --install build --prefix: {p.stdout}{p.stderr}"):
            play("the installed launcher", [os.path.join(prefix, "bin/korvelin")], home, env,
                 title, data, play_folder, kept={"HALL2.SCR": hall})

        # 3. The package, twice: another folder, another time.
        debs = []
        for folder in (os.path.join(clone, "build-deb"), os.path.join(work, "elsewhere", "deb")):
            if debs:
                time.sleep(1.5)
            p = run(["bash", "tools/build_deb.sh", folder], cwd=clone, env=env)
            if not check(p.returncode == 0, f"build_deb.sh {folder}:\n{p.stdout[-3000:]}{p.stderr[-3000:]}"):
                return report()
            debs.append(p.stdout.strip().splitlines()[-1])
        with open(debs[0], "rb") as a, open(debs[1], "rb") as b:
            check(a.read() == b.read(), f"two builds of one commit gave different packages: {debs}")
        root = os.path.join(work, "root")
        p = run(["dpkg-deb", "-x", debs[0], root])
        if check(p.returncode == 0, f"dpkg-deb -x: {p.stderr}"):
            xdg = os.path.join(work, "xdg-package")
            play("the packaged launcher", [os.path.join(root, "usr/games/korvelin")], home,
                 dict(env, XDG_DATA_HOME=xdg), title, data, os.path.join(xdg, "korvelin"))

        # 4. The README's rooms on this machine: the server answers with the
        # room page and makes a room code, and a stop ends it.
        serve(clone, dict(env, KORVELIN_PLAY=os.path.join(work, "rooms-play")))

        # 5. The page built, then served with its rooms, and "Play online"
        # followed in a browser.
        p = run(["bash", "tools/build_web.sh"], cwd=clone, env=env)
        if check(p.returncode == 0, f"build_web.sh:\n{p.stdout[-3000:]}{p.stderr[-3000:]}"):
            serve_online(clone, work, dict(env, KORVELIN_PLAY=os.path.join(work, "online-play")))
    finally:
        if server is not None:
            server.stop()
        shutil.rmtree(work, ignore_errors=True)
    return report()


def start_serve(clone, env, name, port=None):
    """tools/serve.sh on the port (a free one by default), in a session of
    its own as a terminal would start it: (the process, its address, its
    log, the front page or None when it never answered)."""
    port = port or free_port()
    log = open(os.path.join(logs, f"{name}.log"), "w")
    p = subprocess.Popen(["bash", "tools/serve.sh", "--port", str(port)], cwd=clone, env=env,
                         stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
    base = f"http://127.0.0.1:{port}"
    page = None
    end = time.monotonic() + BUILD_SECONDS
    while page is None and p.poll() is None and time.monotonic() < end:
        try:
            page = urllib.request.urlopen(base + "/", timeout=5).read().decode("utf-8", "replace")
        except OSError:
            time.sleep(0.2)
    return p, base, log, page


def stop_serve(p, sig, group, log):
    """The signal to the script (or to its whole process group, as Ctrl-C
    sends it): the script must end by itself within 15 s."""
    if p.poll() is None:
        (os.killpg if group else os.kill)(p.pid, sig)
    try:
        status = p.wait(timeout=15)
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        status = p.wait()
    check(status in (0, -sig, 128 + sig), f"tools/serve.sh ended with {status} on signal {sig}: {tail(log.name)}")


def processes(program, test):
    """The pids of the running processes of that program name whose
    arguments and current folder pass test(arguments, folder)."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/cmdline", "rb") as f:
                arguments = [a.decode("utf-8", "replace") for a in f.read().split(b"\0")]
            folder = os.readlink(f"/proc/{name}/cwd")
        except OSError:
            continue
        if os.path.basename(arguments[0]) == program and test(arguments, folder):
            found.append(int(name))
    return found


def end_processes(pids):
    for pid in pids:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass


def read_line(stream, seconds):
    """The next line of the stream without its end, or None at its end or
    after seconds."""
    chooser = selectors.DefaultSelector()
    chooser.register(stream, selectors.EVENT_READ)
    ready = chooser.select(seconds)
    chooser.close()
    if not ready:
        return None
    line = stream.readline()
    # At the stream's end a read gives nothing at once, again and again.
    return line.rstrip("\n") if line else None


def stopped_alone(p, port, play, log):
    """SIGTERM to the script alone, as kill or a service manager sends it:
    the server must go with it and free the port, while the rooms go on.
    The pids of the rooms left running."""
    stop_serve(p, signal.SIGTERM, False, log)
    left = processes("korvelin-server", lambda arguments, _: "--port" in arguments
                     and arguments[arguments.index("--port") + 1:][:1] == [str(port)])
    check(not left, f"korvelin-server is still running after SIGTERM to tools/serve.sh: {left}")
    end_processes(left)
    with socket.socket() as s:
        s.settimeout(5)
        try:
            s.connect(("127.0.0.1", port))
            check(False, f"something still listens on the port {port} after tools/serve.sh ended")
        except ConnectionRefusedError:
            pass
    return processes("korvelin-room", lambda _, folder: folder == play)


def serve_online(clone, work, env):
    p, base, log, page = start_serve(clone, env, "serve-online")
    port = int(base.rsplit(":", 1)[1])
    play = os.path.realpath(env["KORVELIN_PLAY"])
    browser = None
    try:
        if not check(page is not None, f"tools/serve.sh never answered on {base}: {tail(log.name)}"):
            return
        check('id="online"' in page, "tools/serve.sh after the web build does not answer / with the game's page")
        npm = run(["bash", "-c", 'root="$1"; source "$1/tests/web/web_serve.sh"; web_playwright "$2"', "-",
                   clone, os.path.join(work, "npm-online")], timeout=600, env=env)
        if not check(npm.returncode == 0, f"the browser test's npm packages: {npm.stdout}{npm.stderr}"):
            return
        browser = subprocess.Popen(["node", os.path.join(clone, "tests", "e2e", "fresh_online.mjs"), base,
                                    os.path.join(work, "npm-online", "npm", "node_modules"), work],
                                   env=dict(env, CHROMIUM=shutil.which("chromium")), text=True,
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        said = []
        while True:
            line = read_line(browser.stdout, 120)
            if line is None or line == "joined":
                break
            said.append(line)
        if line == "joined":
            rooms = stopped_alone(p, port, play, log)
            check(rooms, "the room ended with tools/serve.sh")
            p, _, log, page = start_serve(clone, env, "serve-again", port)
            if check(page is not None, f"tools/serve.sh did not start again: {tail(log.name)}"):
                browser.stdin.write("restarted\n")
                browser.stdin.flush()
        try:
            rest, _ = browser.communicate(timeout=120)
        except subprocess.TimeoutExpired:
            browser.kill()
            rest, _ = browser.communicate()
        check(browser.returncode == 0, "\"Play online\" in chromium:\n" + "\n".join(said) + "\n" + rest)
    finally:
        if browser is not None and browser.poll() is None:
            browser.kill()
            browser.wait()
        end_processes(stopped_alone(p, port, play, log))


def serve(clone, env):
    p, base, log, page = start_serve(clone, env, "serve")
    try:
        if check(page is not None, f"tools/serve.sh never answered on {base}: {tail(log.name)}"):
            check("room.js" in page, "tools/serve.sh without a web build does not answer / with the room page")
            request = urllib.request.Request(base + "/rooms/new", method="POST", data=b"",
                                             headers={"Origin": base})
            code = json.loads(urllib.request.urlopen(request, timeout=5).read())["code"]
            check(len(code) == 32, f"POST /rooms/new gave the code {code!r}")
    except (OSError, ValueError, KeyError) as error:
        check(False, f"the rooms' server of tools/serve.sh: {error}")
    finally:
        # Ctrl-C in the terminal: SIGINT to the whole foreground group.
        stop_serve(p, signal.SIGINT, True, log)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def tail(path, size=3000):
    with open(path, errors="replace") as f:
        return f.read()[-size:]


def report():
    if failures:
        for f in failures:
            print("FAIL:", f)
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
