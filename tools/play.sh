#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up a fresh Debian 12 machine, builds Korvelin, installs it under the
# build folder and starts it through the installed launcher, which gives the
# player's own play folder the data files it does not yet hold (a hall of
# fame or settings file is never overwritten) and runs the game there.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

bash "$root/tools/setup.sh" --play
# A build folder made before keeps the generator it was made with (plain
# cmake makes Unix Makefiles, which build one job at a time unless told).
generator=(-G Ninja)
if [ -f "$root/build/CMakeCache.txt" ]; then generator=(); fi
cmake -S "$root" -B "$root/build" "${generator[@]}" -DKORVELIN_TESTS=OFF -DKORVELIN_BENCHMARKS=OFF >/dev/null
cmake --build "$root/build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target korvelin
cmake --install "$root/build" --prefix "$root/build/installed" --component game >/dev/null
exec "$root/build/installed/bin/korvelin"
