#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Placement success of a finger with a 5 page pixel scatter on the three
# phone screens (tools/measure/phone_drop.mjs), in headless chromium against
# the page served on localhost. Argument: tries per phone (default 200).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${KORVELIN_WEB_BUILD:-$root/build-web}"
source "$root/tests/web/web_serve.sh"

web_page_served "$build"
CHROMIUM="$(command -v chromium)" node "$root/tools/measure/phone_drop.mjs" \
    "http://127.0.0.1:$web_port/" "$build/npm/node_modules" "${1:-200}"
