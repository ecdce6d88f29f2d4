#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The start-up time and peak memory of the real game under Xvfb, and the
# peak memory of the headless twin over a whole computer game.
#   tools/measure/measure_start_memory.sh [BUILD_FOLDER] [RUNS]
exec python3 "$(dirname "$0")/measure_start_memory.py" "$@"
