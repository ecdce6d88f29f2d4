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
source "$root/tools/package_env.sh"
# The package holds the game alone: the rooms and their server stay out.
package_configure -DKORVELIN_GAMES_LAYOUT=ON -DKORVELIN_ROOMS=OFF
cmake --build "$build"
package_pack korvelin -G DEB
