#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The game page under fingers on five screens: builds the page into
# build-web, installs playwright-core beside it, serves the page on a free
# loopback port and runs tests/web/phone_test.mjs in Debian's chromium.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
source "$root/tests/web/web_serve.sh"
web_page_run tests/web/phone_test.mjs "$root" "$web_build/npm/node_modules"
