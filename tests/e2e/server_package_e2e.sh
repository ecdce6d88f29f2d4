#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The server's Debian package, built in the folder package-server-deb beside
# korvelin-sim, inspected, unpacked and run as its unit runs it.
# Arguments: korvelin-sim, the source folder.
exec /usr/bin/python3 "$2/tests/e2e/server_package.py" "$1" "$2" \
    "$(cd "$(dirname "$1")" && pwd)/package-server-deb"
