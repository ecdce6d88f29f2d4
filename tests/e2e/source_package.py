#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The Debian source package: a copy of the source (its files as git knows
them, committed or not, nothing built) built with `dpkg-buildpackage -us
-uc` as a distribution builds it, source and binaries. Then:

- the source package and both binary packages are there, of NEWS.md's
  version, and lintian finds no error or warning in any of them;
- the game's package holds what the games layout holds (the same files as
  the package of tools/build_deb.sh), the server's what its unit runs;
- both change logs list every release of NEWS.md, and the programs are
  hardened;
- the server's maintainer scripts, run in a scratch root as dpkg runs them
  (DPKG_ROOT), enable nothing on installation; after the administrator's
  `systemctl enable` a removal keeps the state directory and a purge
  leaves neither a link nor the state directory.

Usage: source_package.py SOURCE_DIR
Exits 77 (skipped) when a tool it needs is missing."""
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import harness  # noqa: E402
import debian_package  # noqa: E402

TOOLS = ("dpkg-buildpackage", "dh", "dpkg-deb", "lintian", "readelf", "systemctl",
         "deb-systemd-helper")
UNIT = "korvelin-server.service"
# A build of everything from nothing on a slow machine: generous.
BUILD_SECONDS = 1800

checks = harness.Checks("source package")
check = checks.check


def run(*args, timeout=600, **kw):
    return subprocess.run(args, capture_output=True, text=True, timeout=timeout, **kw)


def copy_source(source, into):
    """The source's files as git knows them, or all but the build folders
    outside git."""
    listed = run("git", "-C", source, "ls-files", "-z", "--cached", "--others",
                 "--exclude-standard") if shutil.which("git") else None
    if listed is not None and listed.returncode == 0:
        for name in listed.stdout.split("\0"):
            path = os.path.join(source, name)
            if name and os.path.lexists(path):
                os.makedirs(os.path.dirname(os.path.join(into, name)), exist_ok=True)
                shutil.copy2(path, os.path.join(into, name), follow_symlinks=False)
    else:
        shutil.copytree(source, into, symlinks=True,
                        ignore=shutil.ignore_patterns("build*", "obj-*", "node_modules", ".git"))


def fields(deb):
    found = {}
    for line in run("dpkg-deb", "--field", deb).stdout.splitlines():
        if line and not line[0].isspace() and ":" in line:
            key, value = line.split(":", 1)
            found[key] = value.strip()
    return found


def files_of(deb):
    names = []
    for line in run("dpkg-deb", "--contents", deb).stdout.splitlines():
        mode, _, _, _, _, path = line.split(None, 5)
        if not mode.startswith("d"):
            names.append(path[2:] if path.startswith("./") else path)
    return sorted(names)


def logged_releases(root, package):
    with gzip.open(os.path.join(root, f"usr/share/doc/{package}/changelog.gz"), "rt") as f:
        return re.findall(r"^korvelin \(([0-9.]+)\) unstable; urgency=medium$", f.read(), re.M)


def check_game(deb, root, source, version):
    got = fields(deb)
    check(got.get("Version") == version and got.get("Section") == "games",
          f"the game's package is {got}")
    check("libsdl2-2.0-0" in got.get("Depends", ""), f"the game's dependencies: {got.get('Depends')}")
    files = files_of(deb)
    metainfo = [os.path.basename(p) for p in files if p.startswith("usr/share/metainfo/")]
    want = debian_package.expected_files(source, metainfo[0] if metainfo else "none")
    check(files == want, f"the game's package holds {sorted(set(files) ^ set(want))} "
          "where the games layout differs")
    debian_package.check_hardening(os.path.join(root, "usr/lib/games/korvelin/korvelin"), check)


def check_server(deb, root):
    got = fields(deb)
    check(got.get("Source", "").startswith("korvelin"), f"the server's package is {got}")
    files = files_of(deb)
    for path in ("usr/sbin/korvelin-server", "usr/libexec/korvelin-server/korvelin-room",
                 "usr/share/korvelin-server/room/room.html", "usr/share/korvelin-server/data/HALL2.SCR",
                 "usr/share/man/man8/korvelin-server.8.gz", "lib/systemd/system/" + UNIT,
                 "etc/default/korvelin-server", "usr/share/doc/korvelin-server/copyright"):
        check(path in files, f"the server's package lacks {path}")
    conffiles = run("dpkg-deb", "--info", deb, "conffiles").stdout.split()
    check(conffiles == ["/etc/default/korvelin-server"], f"the server's conffiles: {conffiles}")
    for program in ("usr/sbin/korvelin-server", "usr/libexec/korvelin-server/korvelin-room"):
        debian_package.check_hardening(os.path.join(root, program), check)


def links(root):
    """The unit's links under etc/systemd, as name -> target."""
    found = {}
    for folder, _, names in os.walk(os.path.join(root, "etc/systemd")):
        for name in names:
            path = os.path.join(folder, name)
            if os.path.islink(path) and UNIT in name:
                found[os.path.relpath(path, root)] = os.readlink(path)
    return found


def maintainer_scripts(deb, work):
    """The server package's life in a scratch root: installed, enabled by
    the administrator, removed, purged, with its scripts run as dpkg runs
    them."""
    root = os.path.join(work, "server-root")
    control = os.path.join(work, "server-control")
    run("dpkg-deb", "-x", deb, root)
    run("dpkg-deb", "-e", deb, control)

    def script(name, *args):
        path = os.path.join(control, name)
        if not os.path.exists(path):
            return check(False, f"the server's package has no {name}")
        env = dict(os.environ, DPKG_ROOT=root, DPKG_MAINTSCRIPT_PACKAGE="korvelin-server",
                   DPKG_MAINTSCRIPT_NAME=name, DPKG_MAINTSCRIPT_ARCH="amd64")
        p = run("sh", "-e", path, *args, env=env, timeout=60)
        return check(p.returncode == 0, f"{name} {' '.join(args)} failed: {p.stdout}{p.stderr}")

    script("postinst", "configure", "")
    check(links(root) == {}, f"the installation enabled the unit: {links(root)}")
    p = run("systemctl", f"--root={root}", "enable", UNIT, timeout=60)
    enabled = links(root)
    if not check(p.returncode == 0 and enabled, f"systemctl enable: {p.stdout}{p.stderr}"):
        return
    # What the service's runs leave: the play folder, as systemd keeps it
    # for a DynamicUser.
    state = os.path.join(root, "var/lib/private/korvelin-server")
    os.makedirs(state)
    for name in ("rooms.key", "HALL2.SCR"):
        with open(os.path.join(state, name), "w") as f:
            f.write("kept\n")
    os.symlink("private/korvelin-server", os.path.join(root, "var/lib/korvelin-server"))

    # dpkg --remove: prerm, the package's files but the conffiles, postrm.
    script("prerm", "remove")
    for path in files_of(deb):
        if not path.startswith("etc/"):
            os.remove(os.path.join(root, path))
    script("postrm", "remove")
    check(os.path.exists(os.path.join(state, "rooms.key")),
          "a removal took the state directory (the room-code key, the halls of fame)")
    # dpkg --purge: the conffiles, postrm.
    os.remove(os.path.join(root, "etc/default/korvelin-server"))
    script("postrm", "purge")
    check(links(root) == {}, f"the purge left the links of the enable: {links(root)}")
    for path in ("var/lib/private/korvelin-server", "var/lib/korvelin-server"):
        check(not os.path.lexists(os.path.join(root, path)), f"the purge left {path}")
    helper = os.path.join(root, "var/lib/systemd/deb-systemd-helper-enabled")
    left = [n for n in os.listdir(helper) if UNIT in n] if os.path.isdir(helper) else []
    check(not left, f"the purge left the systemd helper's records {left}")


def main():
    source = os.path.abspath(sys.argv[1])
    missing = [t for t in TOOLS if shutil.which(t) is None]
    if missing:
        return harness.skip("source package", f"{', '.join(missing)} missing (tools/setup.sh installs them)")
    version = debian_package.project_version(source)
    work = tempfile.mkdtemp(prefix="korvelin-source-package-")
    try:
        tree = os.path.join(work, f"korvelin-{version}")
        copy_source(source, tree)
        env = dict(os.environ, DEB_BUILD_OPTIONS="parallel=6")
        for name in ("SOURCE_DATE_EPOCH", "CXXFLAGS", "CPPFLAGS", "LDFLAGS", "DPKG_ROOT"):
            env.pop(name, None)
        p = run("dpkg-buildpackage", "-us", "-uc", cwd=tree, env=env, timeout=BUILD_SECONDS)
        if not check(p.returncode == 0, f"dpkg-buildpackage failed:\n{p.stdout[-4000:]}{p.stderr[-4000:]}"):
            return checks.report()
        made = {n: os.path.join(work, n) for n in os.listdir(work)}
        for name in (f"korvelin_{version}.dsc", f"korvelin_{version}.tar.xz",
                     f"korvelin_{version}_amd64.deb", f"korvelin-server_{version}_amd64.deb",
                     f"korvelin_{version}_amd64.changes"):
            check(name in made, f"dpkg-buildpackage made no {name}: {sorted(made)}")
        changes = made.get(f"korvelin_{version}_amd64.changes")
        if changes:
            p = run("lintian", "--fail-on", "error,warning", "--display-level", ">=warning", changes)
            check(p.returncode == 0, f"lintian found errors or warnings:\n{p.stdout}{p.stderr}")
        news = [v for v, _ in debian_package.releases(source)]
        for package in ("korvelin", "korvelin-server"):
            deb = made.get(f"{package}_{version}_amd64.deb")
            if not deb:
                continue
            root = os.path.join(work, f"{package}-files")
            run("dpkg-deb", "-x", deb, root)
            if package == "korvelin":
                check_game(deb, root, source, version)
            else:
                check_server(deb, root)
            logged = logged_releases(root, package)
            check(logged == news, f"{package}'s change log holds the releases {logged}, not {news}")
        server = made.get(f"korvelin-server_{version}_amd64.deb")
        if server:
            maintainer_scripts(server, work)
    finally:
        if os.environ.get("KEEP"):
            print("kept", work)
        else:
            shutil.rmtree(work, ignore_errors=True)
    return checks.report()


if __name__ == "__main__":
    sys.exit(main())
