#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The browser test of the web build. Builds the page into build-web, installs
# playwright-core (npm, never a browser) beside it, serves the page on a free
# loopback port and runs the test in Debian's chromium.
# Argument: korvelin-sim, for the reference pictures.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
sim="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
build="${KORVELIN_WEB_BUILD:-$root/build-web}"
source "$root/tests/web/web_serve.sh"

bash "$root/tools/build_web.sh" "$build"
web_playwright "$build"
web_serve "$build/site"

CHROMIUM="$(command -v chromium)" node "$root/tests/web/browser_test.mjs" \
    "http://127.0.0.1:$web_port/" "$sim" "$root" "$build/npm/node_modules" "$build/site"

# The game page under fingers on five screens.
CHROMIUM="$(command -v chromium)" node "$root/tests/web/phone_test.mjs" \
    "http://127.0.0.1:$web_port/" "$root" "$build/npm/node_modules"

# A whole game by roles and names only: by keyboard, and by touch.
CHROMIUM="$(command -v chromium)" node "$root/tests/web/access_test.mjs" \
    "http://127.0.0.1:$web_port/" "$build/npm/node_modules"

# How long presses last: held buttons and fingers, a quick second tap.
CHROMIUM="$(command -v chromium)" node "$root/tests/web/press_test.mjs" \
    "http://127.0.0.1:$web_port/" "$root" "$build/npm/node_modules"

# The service worker: the room page after a new release, and two folders.
CHROMIUM="$(command -v chromium)" node "$root/tests/web/worker_test.mjs" \
    "$build/site" "$root" "$build/npm/node_modules"

# The room page against a scripted room: its texts, its reconnection, its input.
CHROMIUM="$(command -v chromium)" node "$root/tests/web/room_page_test.mjs" \
    "$root" "$build/npm/node_modules" "$build/room-page-shots"

# The room page: three seats in chromium against korvelin-server.
sim_build="$(dirname "$sim")"
if [ -x "$sim_build/korvelin-server" ]; then
    bash "$root/tests/web/room_run.sh" "$sim_build" "$build/npm/node_modules"
    # The pages through a restart and a crash of their server.
    CHROMIUM="$(command -v chromium)" node "$root/tests/web/room_restart_test.mjs" \
        "$sim_build" "$root" "$build/npm/node_modules" "$build/room-page-shots"
    # The pages through a stalled network and a seat's network that dies.
    CHROMIUM="$(command -v chromium)" node "$root/tests/web/room_stall_test.mjs" \
        "$sim_build" "$root" "$build/npm/node_modules" "$build/room-page-shots"
else
    echo "SKIPPED: the room page's browser test (no korvelin-server beside $sim)" >&2
fi
