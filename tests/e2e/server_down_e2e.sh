#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# One of two servers behind haproxy killed and started again.
# Arguments: korvelin-sim, the source folder.
exec bash "$2/tests/room/run.sh" "$1" "$2" server_down.py
