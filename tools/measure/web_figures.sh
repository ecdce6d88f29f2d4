#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Figures of the web build: download size, load to title (first visit, later
# visits, offline), idle CPU at the title, in headless chromium as a phone
# against the page served on localhost.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
source "$root/tests/web/web_serve.sh"
web_page_run tools/measure/web_figures.mjs "$web_build/site" "$web_build/npm/node_modules"
