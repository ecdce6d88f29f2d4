#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Seeded random play on the whole program: random keys, names, clicks and
# drags in fresh play folders, each run checked for crashes, hangs, exit
# statuses, the referee's verdict and the data files left behind.
# Arguments: korvelin-sim, source folder.
exec python3 "$2/tests/e2e/random_play.py" --sim "$1" --source "$2" \
    --runs 20 --hours 0.3 --seed 2026 --jobs 2 --timeout 120
