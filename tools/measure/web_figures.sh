#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Figures of the web build: download size, load to title (first visit, later
# visits, offline), idle CPU at the title, in headless chromium as a phone
# against the page served on localhost.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${KORVELIN_WEB_BUILD:-$root/build-web}"
source "$root/tests/web/web_serve.sh"

web_page_served "$build"
CHROMIUM="$(command -v chromium)" node "$root/tools/measure/web_figures.mjs" \
    "http://127.0.0.1:$web_port/" "$build/site" "$build/npm/node_modules"
