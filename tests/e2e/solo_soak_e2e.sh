#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A few hundred seeded games of computer opponents alone, each checked by
# the referee. Arguments: korvelin-sim, source folder.
exec python3 "$2/tests/e2e/soak.py" "$1" "$2" 300
