#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The game page played by roles and names only, by keyboard on a desktop
# screen and by touch on a phone's: builds the page into build-web,
# installs playwright-core and axe-core beside it, serves the page on a
# free loopback port and runs tests/web/access_test.mjs in Debian's
# chromium.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
source "$root/tests/web/web_serve.sh"
web_page_run tests/web/access_test.mjs "$web_build/npm/node_modules"
