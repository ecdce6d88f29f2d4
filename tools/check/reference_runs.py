#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A fixed set of korvelin-sim runs whose every output is kept, to show that
a change to the code's structure changed nothing a player or a tool sees.

    tools/check/reference_runs.py OUTDIR SIM
                              run them all; OUTDIR/NAME/ gets the run's
                              status, stdout, stderr, trace, record, final
                              shot and the play folder as it was left
    tools/check/reference_runs.py --compare DIR1 DIR2
                              byte for byte; names the first file that
                              differs

Run it before the change with one build and after it with the other, then
compare. The scripts are tools/check/reference_runs/NAME.txt. Each run plays in
its own folder under /tmp/korvelin-reference-runs/, the same path every
time, because the program's data directory is its current directory and
shows in its messages."""
import fcntl
import filecmp
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
SCRIPTS = os.path.join(HERE, "reference_runs")
PLAY_ROOT = "/tmp/korvelin-reference-runs"
START = "2026-05-04 10:11:12.13"
# At this start the human's first turn offers two placements on operator squares.
NEW_TILE_START = "2026-05-04 10:11:16.13"
# Twelve entries of a score so low that a human enters whatever the penalty.
LOW_HALL = b"NOBODY\r\n 1/JAN/2000\r\n-30000\r\n" * 12


def low_hall(folder):
    with open(os.path.join(folder, "HALL2.SCR"), "wb") as f:
        f.write(LOW_HALL)


def remove(name):
    return lambda folder: os.remove(os.path.join(folder, name))


def broken_settings(folder):
    with open(os.path.join(folder, "KORVELIN.INI"), "wb") as f:
        f.write(b"abc\r\nNORMAL\r\nON\r\n")


def hall_folder(folder):
    os.remove(os.path.join(folder, "HALL2.SCR"))
    os.mkdir(os.path.join(folder, "HALL2.SCR"))


# name: start, virtual limit in seconds, how the play folder is changed,
# whether it is read-only during the run.
RUNS = {
    "title": (START, 600, None, False),
    "about": (START, 600, None, False),
    "instructions": (START, 600, None, False),
    "entry_refused": (START, 600, None, False),
    "entry_editing": (START, 600, None, False),
    "human_views": (START, 900, low_hall, False),
    "hint_exchange": (START, 900, low_hall, False),
    "new_tile": (NEW_TILE_START, 900, low_hall, False),
    "computer_game": (START, 1800, None, False),
    "computers_alone": (START, 900, None, False),
    "settings_missing": (START, 60, remove("KORVELIN.INI"), False),
    "settings_broken": (START, 60, broken_settings, False),
    "settings_unwritable": (START, 600, None, True),
    "hall_folder": (START, 600, hall_folder, False),
    "instructions_missing": (START, 600, remove("KORVELIN.TXT"), False),
    "no_font": (START, 600, remove("STROKE.FNT"), False),
}


def read_only(folder, command):
    """The command, run in folder while the folder cannot be written."""
    if os.geteuid() != 0:
        os.chmod(folder, 0o555)
        return command
    # Root writes through file modes: a read-only bind mount in a mount
    # namespace of the run's own, which goes away with it.
    return ["unshare", "-m", "sh", "-c",
            'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && cd "$1" && '
            'shift && exec "$@"', "sh", folder] + command


def run(sim, outdir, name):
    start, limit, prepare, locked = RUNS[name]
    folder = os.path.join(PLAY_ROOT, name)
    kept = os.path.join(outdir, name)
    shutil.rmtree(folder, ignore_errors=True)
    shutil.rmtree(kept, ignore_errors=True)
    shutil.copytree(os.path.join(SOURCE, "data"), folder)
    os.makedirs(kept)
    if prepare:
        prepare(folder)
    command = [sim, "--script", os.path.join(SCRIPTS, name + ".txt"), "--start", start,
               "--limit", str(limit), "--trace", os.path.join(kept, "trace.jsonl"),
               "--record", os.path.join(kept, "record.jsonl"),
               "--final-shot", os.path.join(kept, "final.png")]
    if locked:
        command = read_only(folder, command)
    with open(os.path.join(kept, "stdout.txt"), "wb") as out, \
            open(os.path.join(kept, "stderr.txt"), "wb") as err:
        status = subprocess.run(command, cwd=folder, stdin=subprocess.DEVNULL, stdout=out,
                                stderr=err, timeout=600).returncode
    os.chmod(folder, 0o755)
    with open(os.path.join(kept, "status.txt"), "w") as f:
        f.write(f"{status}\n")
    shutil.copytree(folder, os.path.join(kept, "files"))
    shutil.rmtree(folder)
    return status


def run_all(outdir, sim):
    missing = sorted(set(n[:-4] for n in os.listdir(SCRIPTS) if n.endswith(".txt")) - set(RUNS))
    if missing:
        print(f"scripts without a run: {', '.join(missing)}", file=sys.stderr)
        return 2
    os.makedirs(PLAY_ROOT, exist_ok=True)
    os.makedirs(outdir, exist_ok=True)
    with open(os.path.join(PLAY_ROOT, ".lock"), "w") as lock:
        # The play folders have fixed paths: one set of runs at a time.
        fcntl.flock(lock, fcntl.LOCK_EX)
        for name in RUNS:
            print(f"{name:22} exit status {run(sim, outdir, name)}")
    return 0


def files_under(top):
    found = []
    for folder, dirs, files in os.walk(top):
        dirs.sort()
        rel = os.path.relpath(folder, top)
        found += [os.path.normpath(os.path.join(rel, d)) + "/" for d in dirs]
        found += [os.path.normpath(os.path.join(rel, f)) for f in files]
    return sorted(found)


def compare(first, second):
    a, b = files_under(first), files_under(second)
    for path in sorted(set(a) | set(b)):
        if path not in a or path not in b:
            print(f"differ: {path} is only in {second if path in b else first}")
            return 1
        if not path.endswith("/") and not filecmp.cmp(os.path.join(first, path),
                                                       os.path.join(second, path), shallow=False):
            print(f"differ: {path}")
            return 1
    print(f"identical: {len(a)} files and folders")
    return 0


def main(argv):
    if len(argv) == 4 and argv[1] == "--compare":
        return compare(argv[2], argv[3])
    if len(argv) == 3 and not argv[1].startswith("-"):
        return run_all(os.path.abspath(argv[1]), os.path.abspath(argv[2]))
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
