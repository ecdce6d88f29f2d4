#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The Debian package: built by tools/build_deb.sh from the game's install
rules into a folder configured before as a Debug build for /usr/local, so
that the package must have Debian's flags and layout all the same; looked
at with Debian's own tools, unpacked into a scratch root, and
the installed launcher started there under Xvfb: the title, E, Good bye,
status 0 and the play folder seeded.

Usage: debian_package.py KORVELIN_SIM SOURCE_DIR KORVELIN PACKAGE_BUILD_DIR
Exits 77 (skipped) when a tool it needs is missing."""
import gzip
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import simrun  # noqa: E402
import harness  # noqa: E402
import xwindow as xw  # noqa: E402

TOOLS = ("cmake", "cpack", "dpkg-deb", "dpkg-buildflags", "dpkg-shlibdeps", "file", "lintian", "readelf",
         "appstreamcli", "desktop-file-validate") + xw.TOOLS
TITLE = simrun.TITLE

checks = harness.Checks("debian package")
failures = checks.failures
check = checks.check


def run(*args, **kw):
    return subprocess.run(args, capture_output=True, text=True, timeout=600, **kw)


def releases(source):
    """NEWS.md's releases, newest first, as (version, date)."""
    with open(os.path.join(source, "NEWS.md")) as f:
        return re.findall(r"^## ([0-9.]+) \(([0-9-]+)\)$", f.read(), re.M)


def project_version(source):
    return releases(source)[0][0]


def expected_files(source, metainfo):
    data = ["usr/share/games/korvelin/" + n for n in os.listdir(os.path.join(source, "data"))]
    return sorted(data + [
        "usr/games/korvelin",
        "usr/lib/games/korvelin/korvelin",
        "usr/share/applications/korvelin.desktop",
        "usr/share/doc/korvelin/changelog.gz",
        "usr/share/doc/korvelin/copyright",
        "usr/share/icons/hicolor/48x48/apps/korvelin.png",
        "usr/share/icons/hicolor/96x96/apps/korvelin.png",
        "usr/share/icons/hicolor/128x128/apps/korvelin.png",
        "usr/share/icons/hicolor/scalable/apps/korvelin.svg",
        "usr/share/lintian/overrides/korvelin",
        "usr/share/man/man6/korvelin.6.gz",
        "usr/share/metainfo/" + metainfo,
    ])


def inspect(deb, source, version):
    fields = {}
    for line in run("dpkg-deb", "--field", deb).stdout.splitlines():
        if line and not line[0].isspace() and ":" in line:
            key, value = line.split(":", 1)
            fields[key] = value.strip()
    for key, want in (("Package", "korvelin"), ("Version", version),
                      ("Architecture", "amd64"), ("Section", "games")):
        check(fields.get(key) == want, f"the control field {key} is {fields.get(key)!r}, not {want!r}")
    check("Korvelin" in fields.get("Maintainer", ""), f"the maintainer {fields.get('Maintainer')!r}")
    check("board game" in fields.get("Description", ""),
          f"the description says {fields.get('Description')!r}")
    depends = fields.get("Depends", "")
    check("libsdl2-2.0-0" in depends and "libc6" in depends,
          f"the dependencies do not come from the shared libraries: {depends!r}")

    # Every file with its owner and mode: the games layout and nothing else.
    listing = run("dpkg-deb", "--contents", deb).stdout.splitlines()
    files = {}
    for line in listing:
        mode, owner, _, _, _, path = line.split(None, 5)
        path = path[2:] if path.startswith("./") else path
        check(owner == "root/root", f"{path} belongs to {owner}")
        if mode.startswith("d"):
            check(mode == "drwxr-xr-x", f"the folder {path} has the mode {mode}")
        else:
            files[path] = mode
    metainfo = [p for p in files if p.startswith("usr/share/metainfo/")]
    check(len(metainfo) == 1, f"metainfo files: {metainfo}")
    name = os.path.basename(metainfo[0]) if metainfo else ""
    check(sorted(files) == expected_files(source, name),
          f"the package holds {sorted(files)}")
    for path, mode in files.items():
        executable = path in ("usr/games/korvelin", "usr/lib/games/korvelin/korvelin")
        want = "-rwxr-xr-x" if executable else "-rw-r--r--"
        check(mode == want, f"{path} has the mode {mode}")

    p = run("lintian", "--fail-on", "error,warning", "--display-level", ">=warning", deb)
    check(p.returncode == 0, f"lintian found errors or warnings:\n{p.stdout}{p.stderr}")


def configure_otherwise(source, build):
    """The folder as a developer's Debug build for /usr/local, with flags of
    its own in the environment: what a package must not keep."""
    env = dict(os.environ, CXXFLAGS="-O0 -DKORVELIN_OTHER_FLAGS", LDFLAGS="")
    p = run("cmake", "-S", source, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Debug",
            "-DCMAKE_INSTALL_PREFIX=/usr/local", "-DKORVELIN_TESTS=OFF",
            "-DKORVELIN_BENCHMARKS=OFF", env=env)
    check(p.returncode == 0, f"the Debug configure failed: {p.stdout}{p.stderr}")


def check_refusals(source, work):
    """A folder whose generator or compiler a configure cannot change is
    refused, saying why, and no package comes out of it."""
    cases = [("generator", ["-G", "Unix Makefiles"], "Unix Makefiles")]
    if shutil.which("clang++"):
        cases.append(("compiler", ["-G", "Ninja", "-DCMAKE_CXX_COMPILER=clang++"], "clang++"))
    for name, options, said in cases:
        folder = os.path.join(work, f"other-{name}")
        p = run("cmake", "-S", source, "-B", folder, *options, "-DKORVELIN_TESTS=OFF",
                "-DKORVELIN_BENCHMARKS=OFF", "-DKORVELIN_ROOMS=OFF")
        if not check(p.returncode == 0, f"the configure with another {name} failed: {p.stderr}"):
            continue
        p = run("bash", os.path.join(source, "tools/build_deb.sh"), folder)
        debs = [n for n in os.listdir(folder) if n.endswith(".deb")]
        check(p.returncode == 1 and said in p.stderr and not debs,
              f"build_deb.sh into a folder of another {name} gave {p.returncode}, {debs}: {p.stderr}")


def check_flags(build, root):
    """Debian's flags went into every compile (-O2, the stack protector,
    fortified functions) and the hardening is in the game."""
    with open(os.path.join(build, "compile_commands.json")) as f:
        commands = [c["command"] for c in json.load(f)]
    for flag in ("-O2", "-fstack-protector-strong", "-D_FORTIFY_SOURCE=2", "-Werror=format-security"):
        lacking = [c for c in commands if flag not in c.split()]
        check(commands and not lacking, f"{len(lacking)} compiles lack {flag}: {lacking[:1]}")
    for flag in ("-O0", "-DKORVELIN_OTHER_FLAGS", "-g3"):
        check(not [c for c in commands if flag in c.split()], f"a compile kept {flag}")
    check_hardening(os.path.join(root, "usr/lib/games/korvelin/korvelin"))


def check_hardening(program, check=check):
    """A position-independent executable with full RELRO, a stack
    protector and fortified functions."""
    name = os.path.basename(program)
    header = run("readelf", "-h", program).stdout
    check(re.search(r"Type:\s+DYN", header), f"{name} is no position-independent executable")
    dynamic = run("readelf", "-d", program).stdout
    check(re.search(r"FLAGS.*\bNOW\b", dynamic) or "BIND_NOW" in dynamic,
          f"{name} is not linked with -z now")
    check("GNU_RELRO" in run("readelf", "-lW", program).stdout, f"{name} has no RELRO segment")
    symbols = run("readelf", "--dyn-syms", "-W", program).stdout
    check("__stack_chk_fail" in symbols, f"{name} has no stack protector")
    check(re.search(r"__\w+_chk\b", symbols.replace("__stack_chk_fail", "")),
          f"{name} calls no fortified function")


def check_installed(root, source):
    desktop = os.path.join(root, "usr/share/applications/korvelin.desktop")
    p = run("desktop-file-validate", desktop)
    check(p.returncode == 0 and not p.stdout.strip(),
          f"desktop-file-validate: {p.stdout}{p.stderr}")
    with open(desktop) as f:
        entry = f.read().splitlines()
    check("Exec=/usr/games/korvelin" in entry, f"the desktop entry starts {entry}")
    check("Categories=Game;BoardGame;" in entry, f"the desktop entry's categories: {entry}")

    folder = os.path.join(root, "usr/share/metainfo")
    for name in os.listdir(folder):
        p = run("appstreamcli", "validate", "--no-net", os.path.join(folder, name))
        check(p.returncode == 0, f"appstreamcli validate {name}:\n{p.stdout}{p.stderr}")
        with open(os.path.join(folder, name)) as f:
            metainfo = f.read()
        check(name == re.search(r"<id>([^<]+)</id>", metainfo).group(1) + ".metainfo.xml",
              f"{name} is not named after its id")
        check("/screenshots/korvelin-game.png</image>" in metainfo,
              "the metainfo shows no screenshot of the game screen")

    # Every release of NEWS.md, in the change log and in the metainfo.
    news = releases(source)
    with gzip.open(os.path.join(root, "usr/share/doc/korvelin/changelog.gz"), "rt") as f:
        changelog = f.read()
    logged = re.findall(r"^korvelin \(([0-9.]+)\) unstable; urgency=medium$", changelog, re.M)
    check(logged == [v for v, _ in news], f"the change log holds the releases {logged}, not {news}")
    listed = re.findall(r'<release version="([0-9.]+)" date="([0-9-]+)">', metainfo)
    check(listed == news, f"the metainfo lists the releases {listed}, not {news}")
    check("<project_license>GPL-3.0-or-later</project_license>" in metainfo,
          "the metainfo names no project licence")

    for path in ("usr/share/man/man6/korvelin.6.gz", "usr/share/doc/korvelin/changelog.gz"):
        with open(os.path.join(root, path), "rb") as f:
            header = f.read(10)
        # No name, no time stamp, the most compression.
        check(header[:2] == b"\x1f\x8b" and header[3] == 0 and header[4:8] == b"\0\0\0\0"
              and header[8] == 2,
              f"{path} is not compressed as Debian does (gzip -9n)")


def check_screenshot(sim, source, work):
    """The published screenshot is what the twin shows now."""
    fresh = os.path.join(work, "screenshot.png")
    p = run("python3", os.path.join(source, "tools/generate/make_screenshot.py"), sim, fresh)
    if not check(p.returncode == 0, f"make_screenshot.py failed: {p.stderr}"):
        return
    committed = xw.read_png(os.path.join(source, "desktop/screenshots/korvelin-game.png"))
    check(committed == xw.read_png(fresh),
          "desktop/screenshots/korvelin-game.png is not the game screen of today: "
          "make it again with tools/generate/make_screenshot.py")


def title_shot(sim, source, work):
    r, pixels = simrun.title_picture(sim, source, work)
    check(r.status == 123, f"the twin's title run gave {r.status}: {r.stderr}")
    return pixels


def launch(root, source, title, work):
    """The installed launcher in a fresh home: its window shows the title,
    E leaves with Good bye and status 0, the play folder holds the data."""
    home = os.path.join(work, "home")
    os.makedirs(home)
    server = xw.Server()
    env = dict(os.environ, HOME=home, SDL_AUDIODRIVER="dummy")
    env.pop("XDG_DATA_HOME", None)
    try:
        game = subprocess.Popen([os.path.join(root, "usr/games/korvelin")], env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        try:
            wid = xw.find_window(game)
            if check(wid is not None, "the installed launcher opened no window"):
                window = xw.Window(wid)
                picture, ok = xw.wait_for(window, lambda p: p == title, 15)
                check(ok, "the installed game's window never showed the title")
                window.leave_title(game)
            try:
                out, err = game.communicate(timeout=20)
            except subprocess.TimeoutExpired:
                game.kill()
                out, err = game.communicate()
        finally:
            if game.poll() is None:
                game.kill()
                game.wait()
    finally:
        server.stop()
    check(game.returncode == 0, f"the installed game ended with {game.returncode}: {err}")
    check("Good bye ..." in out, f"the installed game said no Good bye: {out!r}")
    play = os.path.join(home, ".local/share/korvelin")
    data = os.path.join(source, "data")
    check(os.path.isdir(play) and sorted(os.listdir(play)) == sorted(os.listdir(data)),
          f"the play folder holds {os.listdir(play) if os.path.isdir(play) else 'nothing'}")
    for name in os.listdir(data):
        with open(os.path.join(data, name), "rb") as a:
            seeded = os.path.join(play, name)
            check(os.path.exists(seeded) and open(seeded, "rb").read() == a.read(),
                  f"the play folder was not given {name}")


def main():
    sim, source, real, build = (os.path.abspath(a) if a else a for a in sys.argv[1:5])
    if not real:
        return harness.skip("debian package", "the real game is not built")
    missing = [t for t in TOOLS if shutil.which(t) is None]
    if missing:
        return harness.skip("debian package",
                            f"{', '.join(missing)} missing (tools/setup.sh installs them)")

    version = project_version(source)
    configure_otherwise(source, build)
    p = run("bash", os.path.join(source, "tools/build_deb.sh"), build)
    if not check(p.returncode == 0, f"build_deb.sh failed:\n{p.stdout}{p.stderr}"):
        return report()
    deb = os.path.join(build, f"korvelin_{version}_amd64.deb")
    if not check(os.path.exists(deb) and p.stdout.strip().endswith(deb),
                 f"no {deb}: build_deb.sh said {p.stdout!r}"):
        return report()
    inspect(deb, source, version)

    work = tempfile.mkdtemp(prefix="korvelin-deb-")
    try:
        root = os.path.join(work, "root")
        p = run("dpkg-deb", "-x", deb, root)
        if check(p.returncode == 0, f"dpkg-deb -x: {p.stderr}"):
            check_flags(build, root)
            check_refusals(source, work)
            # A package in another layout has none of the files to look at.
            if not failures:
                check_installed(root, source)
                check_screenshot(sim, source, work)
                launch(root, source, title_shot(sim, source, work), work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return report()


def report():
    return checks.report()


if __name__ == "__main__":
    sys.exit(main())
