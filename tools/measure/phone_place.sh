#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Where a finger's tiles land on the three phone screens, by a drag and by
# taps from the rack's keys, and by a drag from the picture's own rack
# tiles, with a fingertip's scatter of 8 page pixels (tools/measure/
# phone_place.mjs), in headless chromium against the page served on
# localhost, the machine's load printed beside the table. Argument:
# placements per phone and gesture (default 32; 40 or more resolve 95 %).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
source "$root/tests/web/web_serve.sh"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
web_page_run tools/measure/phone_place.mjs "$root" "$web_build/npm/node_modules" "${1:-32}"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
