#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The last lines of tools/test.sh: each step of the suite with its outcome,
then every test that did not run, with the reason it gave, every part a
test skipped (its "SKIP: ..." lines) and every part of a step that said
SKIPPED.

Usage: suite_summary.py FOLDER
FOLDER holds, for each step in its order, NN.name (the step's name), NN.status
(its exit status, absent while it has not run), NN.log (its output) and any
NN*.xml (the JUnit reports of its ctest runs). Exits 1 when a step failed
or did not end."""
import glob
import os
import sys
import xml.etree.ElementTree as ElementTree


def read(path, default=""):
    try:
        with open(path, errors="replace") as f:
            return f.read()
    except OSError:
        return default


def reason(output):
    """Why a test did not run, from its output: the line after GoogleTest's
    "file:line: Skipped", else the last line that begins with "skipped",
    else the last line."""
    lines = [line.strip() for line in output.strip().splitlines()]
    for i, line in enumerate(lines[:-1]):
        if line.endswith(": Skipped") and lines[i + 1]:
            return lines[i + 1]
    said = [line for line in lines if line.lower().startswith("skipped")]
    if said:
        return said[-1]
    return lines[-1] if lines and lines[-1] else "no reason given"


def skipped_tests(report):
    """(name, reason) of each test of a JUnit report that did not run, and
    of each part that a test which ran skipped (its "SKIP: ..." lines)."""
    try:
        cases = ElementTree.parse(report).getroot().iter("testcase")
    except (OSError, ElementTree.ParseError) as error:
        return [(os.path.basename(report), f"the report cannot be read: {error}")]
    found = []
    for case in cases:
        output = case.findtext("system-out") or ""
        if case.get("status") in ("notrun", "disabled") or case.find("skipped") is not None:
            found.append((case.get("name"), reason(output)))
            continue
        found += [(case.get("name"), "part skipped: " + line[5:].strip())
                  for line in output.splitlines() if line.startswith("SKIP:")]
    return found


def main():
    folder = sys.argv[1]
    steps = sorted(p[:-5] for p in glob.glob(os.path.join(folder, "*.name")))
    failed = []
    lines = ["== summary"]
    skips = []
    for step in steps:
        name = read(step + ".name").strip()
        status = read(step + ".status", None)
        if status is None:
            outcome = "did not end"
            failed.append(name)
        elif status.strip() == "0":
            outcome = "passed"
        else:
            outcome = f"FAILED (status {status.strip()})"
            failed.append(name)
        lines.append(f"{name}: {outcome}")
        for report in sorted(glob.glob(step + "*.xml")):
            skips += [f"{name}: {test}: {reason}" for test, reason in skipped_tests(report)]
        skips += [f"{name}: {line.strip()}" for line in read(step + ".log").splitlines()
                  if line.startswith("SKIPPED")]
    if skips:
        lines.append("Not run:")
        lines += ["  " + s for s in skips]
    else:
        lines.append("Nothing was skipped.")
    lines.append("FAILED: " + ", ".join(failed) if failed else "All steps passed.")
    print("\n".join(lines))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
