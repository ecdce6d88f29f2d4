#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads a game record (JSON lines) on standard input, stopped at a human's
turn, and prints "SLOT TILE COLUMN ROW": a rack tile and a square the
referee's rule allows for it, chosen as the twin's whole-road test does.
Prints nothing when no tile fits anywhere."""
import json
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "e2e"))
import whole_road  # noqa: E402


def main():
    record = [json.loads(line) for line in sys.stdin if line.strip()]
    board, rack = whole_road.board_at_human_turn(record)
    choice = whole_road.choose(board, rack) if rack else None
    if choice is not None:
        slot, tile, (column, row), _ = choice
        print(slot, tile, column, row)


if __name__ == "__main__":
    main()
