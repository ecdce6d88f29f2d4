#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The whole road from the title to the exit. Arguments: korvelin-sim, source folder.
exec python3 "$2/tests/e2e/whole_road.py" "$1" "$2"
