#!/bin/bash
# Sets up a fresh Debian 12 machine, builds Korvelin and starts it from the
# player's own play folder. The folder is seeded with the data files it does
# not yet hold, so a hall of fame or settings file is never overwritten.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

bash "$root/tools/setup.sh" --play
cmake -S "$root" -B "$root/build" -G Ninja -DKORVELIN_TESTS=OFF -DKORVELIN_BENCHMARKS=OFF >/dev/null
cmake --build "$root/build" --target korvelin

play="${XDG_DATA_HOME:-$HOME/.local/share}/korvelin"
mkdir -p "$play"
for f in "$root"/data/*; do
    [ -e "$play/$(basename "$f")" ] || cp "$f" "$play/"
done
cd "$play"
exec "$root/build/korvelin"
