#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The server stopped (SIGTERM) during a human and a computer game; a new
# server takes both rooms over and they are played to their end.
# Arguments: korvelin-sim, the source folder.
exec bash "$2/tests/room/run.sh" "$1" "$2" server_restart.py restart
