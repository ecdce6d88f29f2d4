#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up a fresh Debian 12 machine, builds Korvelin, installs it under the
# build folder and starts it through the installed launcher, which gives the
# player's own play folder the data files it does not yet hold (a hall of
# fame or settings file is never overwritten) and runs the game there.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

bash "$root/tools/setup.sh" --play
cmake -S "$root" -B "$root/build" -G Ninja -DKORVELIN_TESTS=OFF -DKORVELIN_BENCHMARKS=OFF >/dev/null
cmake --build "$root/build" --target korvelin
cmake --install "$root/build" --prefix "$root/build/installed" --component game >/dev/null
exec "$root/build/installed/bin/korvelin"
