#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A room played by three seats through korvelin-server on loopback.
# Arguments: korvelin-sim, the source folder.
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
bash "$2/tests/room/run.sh" "$1" "$2" room_play.py "$work"
