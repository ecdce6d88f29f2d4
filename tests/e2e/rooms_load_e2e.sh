#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A few rooms at once, each a refereed game of computer opponents, beside a
# killed room and an abandoned one. Arguments: korvelin-sim, the source folder.
exec bash "$2/tests/room/run.sh" "$1" "$2" rooms_load.py
