#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian source package built with dpkg-buildpackage in a copy of the
# source, its two binary packages and the server's maintainer scripts.
# Arguments: korvelin-sim, the source folder.
exec python3 "$2/tests/e2e/source_package.py" "$2"
