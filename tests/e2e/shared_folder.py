#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Two games in one play folder end at the same moment and both enter the
same hall of fame: each must find the other's entry, none is lost.

Each twin's rename of the new table is held back two seconds (strace), so
both have read the table long before either has written it; only a lock
held from the read to the rename keeps the second from rewriting the old
table."""
import os
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import harness  # noqa: E402
import simrun  # noqa: E402


def script(name):
    return [
        "expect-text <S>tart  <I>nstructions  <A>bout  <E>xit",
        "key s",
        "expect-text Enter Names of Players :",
        f"type {name}",
        "key Enter",
        "type comp1",
        "key Enter",
        "key Enter",
        f"expect-text {name.upper()}",
        "wait 60000",
        "key q", "expect-text Want to Quit ?", "key y",
        "expect-text ***   Hall Of Fame   ***",
        "end",
    ]


def main():
    sim, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    checks = harness.Checks("shared folder")
    if shutil.which("strace") is None or subprocess.run(
            ["strace", "-o", os.devnull, "true"], capture_output=True).returncode != 0:
        return harness.skip("shared folder", "strace cannot trace here")
    work = tempfile.mkdtemp(prefix="korvelin-shared-")
    try:
        folder = os.path.join(work, "play")
        os.mkdir(folder)
        simrun.play_folder(source, folder)
        simrun.write_low_hall(folder)
        runs = []
        for name in ("alice", "bob"):
            path = os.path.join(work, name + ".txt")
            with open(path, "w") as f:
                f.write("\n".join(script(name)) + "\n")
            args = ["strace", "-f", "-o", os.devnull, "-e", "trace=rename",
                    "-e", "inject=rename:delay_enter=2000000",
                    sim, "--script", path, "--start", simrun.START]
            runs.append(subprocess.Popen(args, cwd=folder, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.PIPE))
        for name, p in zip(("ALICE", "BOB"), runs):
            _, err = p.communicate(timeout=120)
            if p.returncode != 123:
                checks.check(False, f"{name}'s game ended with {p.returncode}: {err.decode()}")
        with open(os.path.join(folder, "HALL2.SCR"), "rb") as f:
            names = f.read().split(b"\r\n")[0::3]
        for name in ("ALICE", "BOB"):
            checks.check(name.encode() in names, f"{name} is missing from the table: {names}")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return checks.report()


if __name__ == "__main__":
    sys.exit(main())
