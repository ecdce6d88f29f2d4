#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package, built in the folder package-deb beside korvelin-sim,
# inspected, unpacked and started under Xvfb. Arguments: korvelin-sim, the
# source folder, the real game (empty when it is not built: skipped).
exec python3 "$2/tests/e2e/debian_package.py" "$1" "$2" "${3:-}" "$(cd "$(dirname "$1")" && pwd)/package-deb"
