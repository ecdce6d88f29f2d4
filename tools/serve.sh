#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Online rooms on this machine: sets up a fresh Debian 12 machine, builds the
# room program and its server, and starts the server on the loopback address
# with its play folder on disk (the rooms' shared halls of fame and settings),
# ~/.local/share/korvelin-server unless KORVELIN_PLAY says otherwise. The room
# page is always served; when the web build exists (tools/build_web.sh), the
# game's page is served too, with its "Play online" entry. Other arguments go
# to korvelin-server (--port, --address, --rooms ...).
#
# The script becomes the server: a SIGTERM or Ctrl-C stops the server itself.
# Its rooms go on without it, for the next server to take over; a room that
# no server comes back for ends after its idle time (--idle-seconds).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"

bash "$root/tools/setup.sh" --rooms
# A build folder made before keeps the generator it was made with (plain
# cmake makes Unix Makefiles, which build one job at a time unless told).
generator=(-G Ninja)
if [ -f "$build/CMakeCache.txt" ]; then generator=(); fi
cmake -S "$root" -B "$build" "${generator[@]}" >/dev/null
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target korvelin-server korvelin-room

# The room page in a folder of its own, as the server's package holds it:
# the web build's site stays what any static web server can serve.
room_page="$build/room-page"
rm -rf "$room_page"
mkdir -p "$room_page"
cp "$root"/web/room.html "$root"/web/room*.js "$root"/web/shared.js "$root"/web/korvelin.css "$room_page/"
# The built site first: its front page and its own copies of the shared
# files win over the room page's.
sites=()
if [ -f "$root/build-web/site/korvelin.js" ]; then
    sites+=(--site "$root/build-web/site")
fi
sites+=(--site "$room_page")

play="${KORVELIN_PLAY:-${XDG_DATA_HOME:-$HOME/.local/share}/korvelin-server}"
exec "$build/korvelin-server" --play "$play" --data "$root/data" "${sites[@]}" "$@"
