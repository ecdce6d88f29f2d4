#!/bin/bash
# Two korvelin-servers behind haproxy on loopback, routing by the room code
# (tests/room/two_servers.py). Arguments: korvelin-sim (the server lies
# beside it), the source folder.
set -euo pipefail
build="$(cd "$(dirname "$1")" && pwd)"
if [ ! -x "$build/korvelin-server" ] || ! command -v haproxy >/dev/null; then
    echo "SKIPPED: no korvelin-server in $build or no haproxy" >&2
    exit 0
fi
/usr/bin/python3 "$2/tests/room/two_servers.py" "$build" "$2"
