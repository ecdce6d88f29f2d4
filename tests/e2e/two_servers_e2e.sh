#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Two korvelin-servers behind haproxy on loopback, routing by the room code.
# Arguments: korvelin-sim, the source folder.
# Debian puts haproxy in /usr/sbin, which an ordinary user's PATH lacks.
export PATH="$PATH:/usr/sbin:/sbin"
if ! command -v haproxy >/dev/null; then
    echo "skipped: no haproxy" >&2
    exit 77
fi
exec bash "$2/tests/room/run.sh" "$1" "$2" two_servers.py
