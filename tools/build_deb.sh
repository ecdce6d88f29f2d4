#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package korvelin_<version>_amd64.deb: the game in
# Debian's games layout, compiled with Debian's hardening flags, packed by
# cpack from the game's own install rules.
# Usage: build_deb.sh [BUILD_FOLDER]   (default build-deb); the package is
# written into that folder and its name printed last.
# The package is reproducible (tools/package_env.sh). A folder configured
# before, in any way, is configured for the package again: every setting
# that shapes the package is given at each run (tools/package_env.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-deb}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"

source "$root/tools/package_env.sh"
cd "$root"
package_folder_check
# The package holds the game alone: the rooms and their server stay out.
cmake -S "$root" -B "$build" -G Ninja "${package_settings[@]}" -DKORVELIN_GAMES_LAYOUT=ON \
    -DKORVELIN_ROOMS=OFF >/dev/null
cmake --build "$build"
rm -f "$build"/korvelin_*_amd64.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/korvelin_*_amd64.deb
