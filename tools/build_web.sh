#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the game for a web browser with emscripten into build-web/site (or
# the folder given), which any static web server can serve, for example
#     python3 -m http.server -d build-web/site 8000
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-web}"

bash "$root/tools/setup.sh" --web
if ! command -v emcmake >/dev/null; then
    echo "build_web: emscripten is missing (apt-get install emscripten, or tools/setup.sh)" >&2
    exit 1
fi
# Debian's emscripten finds its JavaScript optimiser's modules there when
# node is not Debian's own.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
emcmake cmake -S "$root/platform/web" -B "$build" -G Ninja >/dev/null
cmake --build "$build"
echo "build_web: the page is in $build/site"
