#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Two games in one play folder entering the same hall of fame at once.
# Arguments: korvelin-sim, source folder.
exec python3 "$2/tests/e2e/shared_folder.py" "$1" "$2"
