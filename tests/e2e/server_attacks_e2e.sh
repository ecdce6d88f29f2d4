#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What one client must not do to korvelin-server, tried on loopback.
# Arguments: korvelin-sim, the source folder.
exec bash "$2/tests/room/run.sh" "$1" "$2" server_attacks.py
