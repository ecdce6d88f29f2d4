#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Online rooms on this machine: sets up a fresh Debian 12 machine, builds the
# room program and its server, and starts the server on the loopback address
# with its play folder on disk (the rooms' shared halls of fame and settings),
# ~/.local/share/korvelin-server unless KORVELIN_PLAY says otherwise. When the
# web build exists (tools/build_web.sh), its page is served too, with its
# "Play online" entry. Other arguments go to korvelin-server (--port,
# --address, --rooms ...).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

bash "$root/tools/setup.sh" --rooms
cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
cmake --build "$root/build" --target korvelin-server korvelin-room
play="${KORVELIN_PLAY:-${XDG_DATA_HOME:-$HOME/.local/share}/korvelin-server}"
# The built site first (the game's page with everything it loads); without
# it, only the room page and its scripts from the source folder.
if [ -f "$root/build-web/site/korvelin.js" ]; then
    sites=(--site "$root/build-web/site")
else
    room_site="$(mktemp -d)"
    trap 'rm -rf "$room_site"' EXIT
    for f in "$root"/web/room.html "$root"/web/room.js "$root"/web/shared.js "$root"/web/*.css; do
        if [ -f "$f" ]; then cp "$f" "$room_site/"; fi
    done
    sites=(--site "$room_site")
fi
"$root/build/korvelin-server" --play "$play" --data "$root/data" "${sites[@]}" "$@"
