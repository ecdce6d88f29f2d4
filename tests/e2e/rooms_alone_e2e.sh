#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Rooms without a server, rooms that died, rooms told to end, and the play
# folders the server refuses.
# Arguments: korvelin-sim, the source folder.
exec bash "$2/tests/room/run.sh" "$1" "$2" rooms_alone.py
