#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the second Debian package, korvelin-server_<version>_amd64.deb: the
# rooms' server, the room program, the pages, the data files, the manual
# page and the systemd unit, from the same CMake project and with the same
# Debian flags as the game's package (tools/build_deb.sh), whose build
# leaves the rooms out; the server's install rules are its own component.
# A folder configured before is configured for the package again.
# Usage: build_server_deb.sh [BUILD_FOLDER]   (default build-server-deb);
# the package is written into that folder and its name printed last.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-server-deb}"
source "$root/tools/package_env.sh"
package_configure -DKORVELIN_GAMES_LAYOUT=OFF -DKORVELIN_ROOMS=ON
cmake --build "$build" --target korvelin-server korvelin-room korvelin-server-documents
package_pack korvelin-server --config CPackServerConfig.cmake
