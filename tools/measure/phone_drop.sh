#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Placement success of a finger with a 5 page pixel scatter on the three
# phone screens (tools/measure/phone_drop.mjs), in headless chromium against
# the page served on localhost. Argument: tries per phone (default 200).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
source "$root/tests/web/web_serve.sh"
web_page_run tools/measure/phone_drop.mjs "$web_build/npm/node_modules" "${1:-200}"
