#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Failing disks on the whole program: read-only folder, full disk, vanished
# files, a kill during the rewrite. Arguments: korvelin-sim, source folder.
exec python3 "$2/tests/e2e/failing_disks.py" "$1" "$2"
