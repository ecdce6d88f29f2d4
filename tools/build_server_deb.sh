#!/bin/bash
# Builds the second Debian package, korvelin-server_<version>_amd64.deb, from
# the same build as the game's (tools/build_deb.sh): the rooms' server, the
# room program, the pages, the manual page and the systemd unit.
# Usage: build_server_deb.sh [BUILD_FOLDER]   (default build-deb); the
# package is written into that folder and its name printed last.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-deb}"
bash "$root/tools/build_deb.sh" "$build" >/dev/null
(cd "$build" && cpack --config CPackServerConfig.cmake >/dev/null)
ls "$build"/korvelin-server_*_amd64.deb
