#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The rooms' folder against a second server and damaged files, on loopback.
# Arguments: korvelin-sim, the source folder.
exec bash "$2/tests/room/run.sh" "$1" "$2" rooms_folder.py
