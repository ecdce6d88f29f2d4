#!/bin/bash
# Builds the Debian package korvelin_<version>_amd64.deb: the game in
# Debian's games layout, compiled with Debian's hardening flags, packed by
# cpack from the game's own install rules.
# Usage: build_deb.sh [BUILD_FOLDER]   (default build-deb); the package is
# written into that folder and its name printed last.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-deb}"

# The flags go in at the first configure and stay in the build's cache.
cd "$root"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
export CXXFLAGS="$CPPFLAGS $CXXFLAGS"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DKORVELIN_GAMES_LAYOUT=ON \
    -DKORVELIN_TESTS=OFF -DKORVELIN_BENCHMARKS=OFF >/dev/null
cmake --build "$build"
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/korvelin_*_amd64.deb
