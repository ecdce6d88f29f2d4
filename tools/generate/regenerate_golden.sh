#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Rewrites the golden pictures of tests/golden/expected/ from korvelin-sim,
# for when a screen is meant to change. Look at every picture it names as
# written before committing it.
# Usage: tools/generate/regenerate_golden.sh [KORVELIN_SIM]   (default build/korvelin-sim)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
sim="${1:-$root/build/korvelin-sim}"
if [ ! -x "$sim" ]; then
    echo "no korvelin-sim at $sim: build first (cmake --build build) or name it" >&2
    exit 2
fi
exec python3 "$root/tests/golden/golden_pictures.py" regenerate "$sim"
