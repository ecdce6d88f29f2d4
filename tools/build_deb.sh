#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package korvelin_<version>_amd64.deb: the game in
# Debian's games layout, compiled with Debian's hardening flags, packed by
# cpack from the game's own install rules.
# Usage: build_deb.sh [BUILD_FOLDER]   (default build-deb); the package is
# written into that folder and its name printed last.
#
# The package is reproducible: two builds of the same commit give the same
# bytes, wherever the source and the build folder lie and whenever they
# run. Every time in it is SOURCE_DATE_EPOCH: the last commit's time unless
# it is set already (outside git, noon of NEWS.md's newest release); no
# folder of the build is written into the program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-deb}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"

# Outside a git checkout (a source archive), the release's day at noon.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    if ! SOURCE_DATE_EPOCH="$(git -C "$root" log -1 --format=%ct 2>/dev/null)"; then
        day="$(sed -n 's/^## [0-9.]* (\([0-9-]*\))$/\1/p' "$root/NEWS.md" | head -n 1)"
        SOURCE_DATE_EPOCH="$(date -u -d "$day 12:00" +%s)"
    fi
fi
export SOURCE_DATE_EPOCH
# Files made by the build are created with the same modes whoever builds.
umask 022

# The flags go in at the first configure and stay in the build's cache. The
# more particular folder comes last: it wins where both match.
cd "$root"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
maps="-ffile-prefix-map=$root=/usr/src/korvelin -ffile-prefix-map=$build=/usr/src/korvelin/build"
export CXXFLAGS="$CPPFLAGS $CXXFLAGS $maps"
# The package holds the game alone: the rooms and their server stay out.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DKORVELIN_GAMES_LAYOUT=ON \
    -DKORVELIN_TESTS=OFF -DKORVELIN_BENCHMARKS=OFF -DKORVELIN_ROOMS=OFF >/dev/null
cmake --build "$build"
rm -f "$build"/korvelin_*_amd64.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/korvelin_*_amd64.deb
