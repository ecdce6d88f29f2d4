#!/bin/bash
# A few rooms at once through korvelin-server, each a refereed game of
# computer opponents (tests/room/rooms_load.py). Arguments: korvelin-sim
# (the server lies beside it), the source folder.
set -euo pipefail
build="$(cd "$(dirname "$1")" && pwd)"
if [ ! -x "$build/korvelin-server" ]; then
    echo "SKIPPED: no korvelin-server in $build" >&2
    exit 0
fi
/usr/bin/python3 "$2/tests/room/rooms_load.py" "$build" "$2"
