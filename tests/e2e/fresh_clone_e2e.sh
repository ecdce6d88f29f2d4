#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The README's play, install and package commands in a fresh clone of the
# repository's HEAD (tests/e2e/fresh_clone.py). Arguments: korvelin-sim,
# the source folder, the real game (empty when it is not built: skipped).
if [ -z "${3:-}" ]; then
    echo "skipped: the real game is not built"
    exit 77
fi
exec python3 "$2/tests/e2e/fresh_clone.py" "$1" "$2"
