#!/bin/bash
# A room played by three seats through korvelin-server on loopback
# (tests/room/room_play.py). Debian's own python3 has the WebSocket client
# (python3-websockets). Arguments: korvelin-sim (the server and the room
# program lie beside it), the source folder.
set -euo pipefail
build="$(cd "$(dirname "$1")" && pwd)"
source="$2"
if [ ! -x "$build/korvelin-server" ]; then
    echo "SKIPPED: no korvelin-server in $build" >&2
    exit 0
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$source/tests/room/room_play.py" "$build" "$source" "$work"
