#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Failing disks on the whole program through korvelin-sim.

- a play folder that is read-only: the options box cannot save;
- a full disk, and a file-size limit: the hall-of-fame rewrite fails;
- a settings or hall-of-fame file that vanished, or became a folder;
- the process killed at each step of the hall-of-fame rewrite;
- the new file's mode or the folder's sync after the rename failing;
- temporary files a killed game left: old ones go at the next start.

Each scenario prints what the player saw on the terminal, the exit status
and what was left on disk. Mounts need root; without it the read-only folder
comes from chmod and the full disk is left out."""
import os
import re
import resource
import shutil
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import harness  # noqa: E402
import simrun  # noqa: E402

TO_HALL_REWRITE = simrun.TO_HUMAN_TURN + [
    "key q", "expect-text Want to Quit ?", "key y",
    "expect-text ALICE Just Entered",
]
checks = harness.Checks("failing disks")
failures = checks.failures
skipped = checks.skipped
check = checks.check


class Result:
    def __init__(self, status, stdout, stderr):
        self.status, self.stdout, self.stderr = status, stdout, stderr

    def lines(self):
        return [line for line in self.stderr.splitlines() if line.strip()]


def run(sim, folder, work, script, trace=True, limit_bytes=None, wrapper=()):
    """Runs the sim in folder; its script and trace stay in work, outside
    the folder under test."""
    script_path = os.path.join(work, "script.txt")
    with open(script_path, "w") as f:
        f.write("\n".join(script) + "\n")
    args = list(wrapper) + [sim, "--script", script_path, "--start", simrun.START]
    if trace:
        args += ["--trace", os.path.join(work, "trace.jsonl")]

    def limit():
        if limit_bytes is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit_bytes, limit_bytes))

    # restore_signals gives the sim SIGXFSZ at its default, as a shell does.
    p = subprocess.run(args, cwd=folder, capture_output=True, timeout=300,
                       preexec_fn=limit, restore_signals=True)
    return Result(p.returncode, p.stdout.decode(errors="replace"),
                  p.stderr.decode(errors="replace"))


def fresh_folder(source, work, name):
    folder = os.path.join(work, name)
    os.makedirs(folder)
    return simrun.play_folder(source, folder)


def listing(folder):
    return sorted(os.listdir(folder))


def read(path):
    with open(path, "rb") as f:
        return f.read()


def is_whole_table(data):
    """Twelve entries, CR LF after every line, scores decimal."""
    lines = data.split(b"\r\n")
    if len(lines) != 37 or lines[-1] != b"":
        return False
    return all(re.fullmatch(rb"-?\d+", lines[3 * i + 2]) for i in range(12))


def report(name, result, left):
    print(f"[{name}]")
    print(f"  terminal: {' | '.join(result.lines()) or '(nothing)'}")
    print(f"  exit status: {result.status}")
    print(f"  left on disk: {left}")


def expect_one_line(result, pattern, name):
    lines = result.lines()
    check(len(lines) == 1 and re.fullmatch(pattern, lines[0]),
          f"{name}: the terminal shows {lines}, not one line like {pattern}")


def mount(*args):
    return subprocess.run(["mount", *args], capture_output=True).returncode == 0


def umount(path):
    subprocess.run(["umount", path], capture_output=True)


def as_root():
    return os.geteuid() == 0 and shutil.which("mount") is not None


# ---- A read-only play folder: the options box cannot save ---------------

def read_only_folder(sim, source, work):
    name = "read-only folder, options box closes"
    folder = fresh_folder(source, work, "ro-source")
    before_ini = read(os.path.join(folder, "KORVELIN.INI"))
    before = listing(folder)
    target = folder
    if as_root():
        # Root writes through any mode bits: a read-only bind mount stops it.
        target = os.path.join(work, "ro")
        os.mkdir(target)
        if not (mount("--bind", folder, target) and
                mount("-o", "remount,bind,ro", target)):
            umount(target)
            skipped.append(f"{name}: a read-only bind mount is not possible here")
            return
    else:
        os.chmod(folder, 0o555)
    try:
        result = run(sim, target, work, simrun.TO_HUMAN_TURN + [
            "key o", "expect-text **  OPTIONS BOX  **", "key e", "expect-exit 105"])
    finally:
        if target != folder:
            umount(target)
        else:
            os.chmod(folder, 0o755)
    check(result.status == 105, f"{name}: exit status {result.status}: {result.stderr}")
    expect_one_line(result, r"korvelin: cannot write .*KORVELIN\.INI \(exit status 105\)", name)
    check(read(os.path.join(folder, "KORVELIN.INI")) == before_ini,
          f"{name}: KORVELIN.INI changed")
    check(listing(folder) == before, f"{name}: the folder holds {listing(folder)}")
    report(name, result, f"KORVELIN.INI {'unchanged' if read(os.path.join(folder, 'KORVELIN.INI')) == before_ini else 'CHANGED'}, files {listing(folder)}")


# ---- A full disk and a file-size limit: the hall rewrite fails ----------

def hall_rewrite_fails(name, sim, folder, work, status, **how):
    hall = os.path.join(folder, "HALL2.SCR")
    simrun.write_low_hall(folder)
    before = listing(folder)
    result = run(sim, folder, work, TO_HALL_REWRITE + [f"expect-exit {status}"], **how)
    check(result.status == status, f"{name}: exit status {result.status}: {result.stderr}")
    expect_one_line(result, rf"korvelin: cannot write .*HALL2\.SCR \(exit status {status}\)",
                    name)
    whole = read(hall) == simrun.LOW_HALL
    check(whole, f"{name}: HALL2.SCR changed")
    check(listing(folder) == before, f"{name}: the folder holds {listing(folder)}")
    report(name, result, f"HALL2.SCR {'the old one, whole' if whole else 'CHANGED'}; "
           f"files {listing(folder)}")


def full_disk(sim, source, work):
    name = "full disk, hall-of-fame rewrite"
    if not as_root():
        skipped.append(f"{name}: mounting a small tmpfs needs root")
        return
    folder = os.path.join(work, "full")
    os.mkdir(folder)
    if not mount("-t", "tmpfs", "-o", "size=256k,mode=0755", "tmpfs", folder):
        skipped.append(f"{name}: a tmpfs cannot be mounted here")
        return
    try:
        simrun.play_folder(source, folder)
        simrun.write_low_hall(folder)
        # Whatever room is left goes to a filler file.
        filler = os.open(os.path.join(folder, "FILLER"), os.O_WRONLY | os.O_CREAT, 0o644)
        try:
            while os.write(filler, b"\0" * 512) > 0:
                pass
        except OSError:
            pass
        os.close(filler)
        check(os.statvfs(folder).f_bavail == 0, f"{name}: the disk is not full")
        hall_rewrite_fails(name, sim, folder, work, 101)
    finally:
        umount(folder)


def file_size_limit(sim, source, work):
    # Under ulimit -f the new file may not grow past 200 bytes. The trace
    # would pass that limit too, so the run writes none.
    folder = fresh_folder(source, work, "fsize")
    hall_rewrite_fails("file-size limit (ulimit -f), hall-of-fame rewrite", sim, folder, work,
                       101, trace=False, limit_bytes=200)


# ---- A data file that vanished or became a folder between runs ----------

def vanish(path, what):
    """The file at path gone ("vanished") or a folder in its place ("a
    folder"), whichever of the two was there before."""
    if os.path.isdir(path):
        os.rmdir(path)
    elif os.path.exists(path):
        os.remove(path)
    if what == "a folder":
        os.mkdir(path)


def vanished(sim, source, work):
    folder = fresh_folder(source, work, "vanish")
    first = run(sim, folder, work, ["expect-text Korvelin", "key e", "expect-exit 0"])
    check(first.status == 0, f"the run before the settings vanished ended with {first.status}")

    ini = os.path.join(folder, "KORVELIN.INI")
    for what in ("vanished", "a folder"):
        name = f"settings file {what}"
        vanish(ini, what)
        result = run(sim, folder, work, ["expect-exit 104"])
        check(result.status == 104, f"{name}: exit status {result.status}: {result.stderr}")
        expect_one_line(result, r"korvelin: cannot read .*KORVELIN\.INI \(exit status 104\)",
                        name)
        report(name, result, f"files {listing(folder)}")
    os.rmdir(ini)
    shutil.copy(os.path.join(source, "data", "KORVELIN.INI"), ini)

    hall = os.path.join(folder, "HALL2.SCR")
    shown = run(sim, folder, work, simrun.TO_HUMAN_TURN + [
        "key f", "expect-text ***   Hall Of Fame   ***", "end"])
    check(shown.status == 123, f"the hall of fame was not shown before it vanished: "
          f"{shown.status}: {shown.stderr}")
    # Gone before the HALL OF FAME button reads it; a folder when the end
    # of the game reads it to enter ALICE.
    roads = {"vanished": simrun.TO_HUMAN_TURN + ["key f", "expect-exit 104"],
             "a folder": simrun.TO_HUMAN_TURN + ["key q", "expect-text Want to Quit ?",
                                                 "key y", "expect-exit 104"]}
    for what, road in roads.items():
        name = f"hall-of-fame file {what}"
        vanish(hall, what)
        result = run(sim, folder, work, road)
        check(result.status == 104, f"{name}: exit status {result.status}: {result.stderr}")
        expect_one_line(result, r"korvelin: cannot read .*HALL2\.SCR \(exit status 104\)", name)
        report(name, result, f"files {listing(folder)}")


def tracing_allowed(what):
    if shutil.which("strace") is None:
        skipped.append(f"{what}: strace is not installed")
        return False
    probe = subprocess.run(["strace", "-o", os.devnull, "true"], capture_output=True)
    if probe.returncode != 0:
        skipped.append(f"{what}: tracing is not allowed here")
        return False
    return True


# ---- Killed during the hall-of-fame rewrite ------------------------------

def killed_during_rewrite(sim, source, work):
    if not tracing_allowed("killed during the rewrite"):
        return
    # Without trace, record or console output the rewrite is the run's only
    # writing: its first write(2) puts the new table in the temporary file,
    # the first fsync makes it last, the rename puts it in place and the
    # second fsync makes the rename last. strace kills the sim as it enters
    # each of them. Under a 100-byte limit the first write is cut short and
    # the kill comes at the retry, with half a table in the temporary file.
    moments = [
        ("at the write of the new table", "write", 1, None),
        ("half way through the write", "write", 2, 100),
        ("before the new table is synced", "fsync", 1, None),
        ("at the rename", "rename", 1, None),
        ("after the rename", "fsync", 2, None),
    ]
    for moment, call, when, limit in moments:
        name = f"killed {moment}"
        folder = fresh_folder(source, work, f"kill-{call}-{when}")
        hall = os.path.join(folder, "HALL2.SCR")
        simrun.write_low_hall(folder)
        wrapper = ["strace", "-o", os.devnull, "-e", f"trace={call}",
                   "-e", f"inject={call}:signal=SIGKILL:when={when}"]
        result = run(sim, folder, work, TO_HALL_REWRITE + ["wait 5000", "end"], trace=False,
                     limit_bytes=limit, wrapper=wrapper)
        check(result.status in (-9, 137), f"{name}: the sim was not killed: {result.status}")
        data = read(hall)
        old = data == simrun.LOW_HALL
        new = is_whole_table(data) and data.startswith(b"ALICE\r\n")
        check(old or new, f"{name}: HALL2.SCR is neither the old nor the new table: {data!r}")
        temps = [n for n in listing(folder) if n.startswith("HALL2.SCR.")]
        state = "the old table, whole" if old else "the new table, whole" if new else "BROKEN"
        left = f"HALL2.SCR {state}"
        if temps:
            sizes = ", ".join(f"{n} ({len(read(os.path.join(folder, n)))} bytes)" for n in temps)
            left += f"; temporary file {sizes}"
        report(name, result, left)
    # The next run of the game does not trip over what a kill left behind.
    folder = os.path.join(work, "kill-write-2")
    after = run(sim, folder, work, ["expect-text Korvelin", "key e", "expect-exit 0"])
    check(after.status == 0, f"the game after a kill ended with {after.status}: {after.stderr}")


# ---- The new file's mode, the folder's sync ------------------------------

def failing_calls(sim, source, work):
    if not tracing_allowed("failing fchmod and folder sync"):
        return
    # strace makes the call fail as the system would. The first fsync is the
    # new table's, the second the folder's after the rename. A file system
    # that cannot sync a folder (EINVAL) has done what it can: the game goes
    # on. name, call, when, error, exit status, the table left.
    cases = [
        ("the new file's mode cannot be set", "fchmod", 1, "EPERM", 105, "old"),
        ("the folder's sync fails", "fsync", 2, "EIO", 101, "new"),
        ("the folder cannot be synced (EINVAL)", "fsync", 2, "EINVAL", None, "new"),
    ]
    for name, call, when, error, status, left in cases:
        folder = fresh_folder(source, work, f"{call}-{error}")
        hall = os.path.join(folder, "HALL2.SCR")
        simrun.write_low_hall(folder)
        wrapper = ["strace", "-o", os.devnull, "-e", f"trace={call}",
                   "-e", f"inject={call}:error={error}:when={when}"]
        ending = [f"expect-exit {status}"] if status else [
            "expect-text ***   Hall Of Fame   ***", "end"]
        result = run(sim, folder, work, TO_HALL_REWRITE + ending, trace=False, wrapper=wrapper)
        want = status if status else 123
        check(result.status == want, f"{name}: exit status {result.status}: {result.stderr}")
        if status:
            expect_one_line(result,
                            rf"korvelin: cannot write .*HALL2\.SCR \(exit status {status}\)", name)
        data = read(hall)
        state = "old" if data == simrun.LOW_HALL else \
            "new" if is_whole_table(data) and data.startswith(b"ALICE\r\n") else "BROKEN"
        check(state == left, f"{name}: HALL2.SCR is the {state} table, not the {left} one")
        temps = [n for n in listing(folder) if n.startswith("HALL2.SCR.")]
        check(not temps, f"{name}: temporary files left: {temps}")
        report(name, result, f"HALL2.SCR the {state} table; files {listing(folder)}")


# ---- What a killed game left, at the next start --------------------------

def stale_temporaries(sim, source, work):
    name = "temporary files left by a killed game"
    folder = fresh_folder(source, work, "stale")
    ages = {"HALL2.SCR.korvelin-a1b2c3": 7200, "KORVELIN.INI.korvelin-Q9w8E7": 7200,
            "HALL4.SCR.korvelin-x0x0x0": 7200, "HALL3.SCR.korvelin-fresh0": 60,
            "TILES.TXT.korvelin-a1b2c3": 7200,
            # The player's own copies, old as they are, stay.
            "HALL2.SCR.backup": 7200, "KORVELIN.INI.before": 7200}
    now = time.time()
    for temp, age in ages.items():
        path = os.path.join(folder, temp)
        with open(path, "w") as f:
            f.write("half a file")
        os.utime(path, (now - age, now - age))
    result = run(sim, folder, work, ["expect-text Korvelin", "key e", "expect-exit 0"])
    check(result.status == 0, f"{name}: exit status {result.status}: {result.stderr}")
    # The game's own rewrites left them; TILES.TXT is never rewritten.
    kept = sorted(n for n in ages if n in ("HALL3.SCR.korvelin-fresh0", "TILES.TXT.korvelin-a1b2c3",
                                           "HALL2.SCR.backup", "KORVELIN.INI.before"))
    left = sorted(n for n in listing(folder) if n in ages)
    check(left == kept, f"{name}: left {left}, not {kept}")
    report(name, result, f"files {listing(folder)}")


def main():
    sim, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    work = tempfile.mkdtemp(prefix="korvelin-disks-")
    try:
        read_only_folder(sim, source, work)
        full_disk(sim, source, work)
        file_size_limit(sim, source, work)
        vanished(sim, source, work)
        killed_during_rewrite(sim, source, work)
        failing_calls(sim, source, work)
        stale_temporaries(sim, source, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return checks.report()


if __name__ == "__main__":
    sys.exit(main())
