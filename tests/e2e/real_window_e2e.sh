#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real game in a window under Xvfb, driven with xdotool from the title
# to the exit. Arguments: korvelin-sim, the source folder, the real game
# (empty when it is not built: the test is then skipped).
exec python3 "$2/tests/e2e/real_window.py" "$1" "$2" "${3:-}"
