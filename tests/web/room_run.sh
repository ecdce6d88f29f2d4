#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The room page in chromium: korvelin-server on a free loopback port, with a
# scratch play folder whose halls of fame any score enters and a short grace
# before the host stands in for a seat that left, and the browser
# test of three seats (tests/web/room_browser_test.mjs).
# Arguments: the build folder (korvelin-server, korvelin-room), the folder
# with node_modules/playwright-core.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "$1" && pwd)"
modules="$(cd "$2" && pwd)"
work="$(mktemp -d)"
mkdir -p "$work/play" "$work/records" "$work/shots"
for n in 2 3 4; do
    for _ in $(seq 12); do printf 'NOBODY\r\n 1/JAN/2000\r\n-30000\r\n'; done > "$work/play/HALL$n.SCR"
done
. "$root/tests/web/web_serve.sh"
port="$(free_port)"
"$build/korvelin-server" --port "$port" --play "$work/play" --site "$root/web" --data "$root/data" \
    --records "$work/records" --stand-in-seconds 2 2> "$work/server.log" >/dev/null &
server=$!
# The server stops within 10 s, whatever its rooms are doing (a room left
# in a player's turn may be slow to end), and the rooms, which outlive
# their server, end too.
stop_server() {
    kill "$server" 2>/dev/null || true
    for _ in $(seq 100); do
        kill -0 "$server" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$server" 2>/dev/null; then
        echo "room_run: the server did not stop within 10 s of SIGTERM" >&2
        kill -KILL "$server" 2>/dev/null || true
    fi
    wait "$server" 2>/dev/null || true
    end_rooms "$work/play"
    rm -rf "$work"
}
trap stop_server EXIT
wait_for_url "http://127.0.0.1:$port/room.html"
if ! CHROMIUM="$(command -v chromium)" node "$root/tests/web/room_browser_test.mjs" \
        "http://127.0.0.1:$port" "$work/records" "$root" "$modules" "$work/shots"; then
    cat "$work/server.log" >&2
    mkdir -p "$root/build-web/failed-room-shots"
    cp "$work/shots/"* "$root/build-web/failed-room-shots/" 2>/dev/null || true
    exit 1
fi
