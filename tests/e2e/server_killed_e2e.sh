#!/bin/bash
# The server killed while its rooms rewrite the hall of fame
# (tests/room/server_killed.py). Arguments: korvelin-sim (the server lies
# beside it), the source folder.
set -euo pipefail
build="$(cd "$(dirname "$1")" && pwd)"
if [ ! -x "$build/korvelin-server" ]; then
    echo "SKIPPED: no korvelin-server in $build" >&2
    exit 0
fi
/usr/bin/python3 "$2/tests/room/server_killed.py" "$build" "$2"
