#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The game page played by roles and names only, by keyboard on a desktop
# screen and by touch on a phone's: builds the page into build-web,
# installs playwright-core and axe-core beside it, serves the page on a
# free loopback port and runs tests/web/access_test.mjs in Debian's
# chromium.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${KORVELIN_WEB_BUILD:-$root/build-web}"
source "$root/tests/web/web_serve.sh"

web_page_served "$build"
CHROMIUM="$(command -v chromium)" node "$root/tests/web/access_test.mjs" \
    "http://127.0.0.1:$web_port/" "$build/npm/node_modules"
