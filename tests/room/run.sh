#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one of the room tests in this folder with Debian's own python3 (which
# has the WebSocket client, python3-websockets), against the korvelin-server
# and korvelin-room beside korvelin-sim.
# Arguments: korvelin-sim, the source folder, the test's file name, and
# what the test takes after the build and source folders.
set -euo pipefail
build="$(cd "$(dirname "$1")" && pwd)"
source="$2"
test="$3"
shift 3
if [ ! -x "$build/korvelin-server" ]; then
    echo "skipped: no korvelin-server in $build" >&2
    exit 77
fi
exec /usr/bin/python3 "$source/tests/room/$test" "$build" "$source" "$@"
