#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads a game record (JSON lines) on standard input and prints the
referee's faults, one a line; nothing when the games are sound."""
import json
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "referee"))
import referee  # noqa: E402


def main():
    record = [json.loads(line) for line in sys.stdin if line.strip()]
    judge = referee.Referee("page")
    judge.check(list(enumerate(record, 1)))
    for fault in judge.faults:
        print(fault)


if __name__ == "__main__":
    main()
