#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Where a finger's tiles land on the three phone screens, by a drag and by
# taps, with a fingertip's scatter of 8 page pixels (tools/measure/
# phone_place.mjs), in headless chromium against the page served on
# localhost. Argument: placements per phone and gesture (default 32).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
source "$root/tests/web/web_serve.sh"
web_page_run tools/measure/phone_place.mjs "$root" "$web_build/npm/node_modules" "${1:-32}"
