#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The server killed while its rooms rewrite the hall of fame.
# Arguments: korvelin-sim, the source folder.
exec bash "$2/tests/room/run.sh" "$1" "$2" server_killed.py --every-entry
