# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that drive the web build in chromium, with $root
# set to the top of the source tree.
#
# web_build: the folder the page is built into, KORVELIN_WEB_BUILD or
# build-web.
web_build="${KORVELIN_WEB_BUILD:-$root/build-web}"

#
# web_playwright BUILD: playwright-core (npm, never a browser) from the lock
# file into BUILD/npm, outside the source tree, again whenever the lock
# file changed.
web_playwright() {
    local npm_dir="$1/npm"
    mkdir -p "$npm_dir"
    if ! cmp -s "$root/web/package-lock.json" "$npm_dir/package-lock.json" ||
       [ ! -d "$npm_dir/node_modules/playwright-core" ]; then
        cp "$root/web/package.json" "$root/web/package-lock.json" "$npm_dir/"
        (cd "$npm_dir" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
    fi
}

# free_port: a loopback port no one listens on now.
free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# wait_for_url URL: returns once URL answers, or after five seconds.
wait_for_url() {
    for _ in $(seq 50); do
        if python3 -c "import urllib.request; urllib.request.urlopen('$1')" 2>/dev/null; then
            return 0
        fi
        sleep 0.1
    done
}

# end_rooms PLAY: the rooms that run in the play folder PLAY end (SIGTERM,
# then SIGKILL after five seconds). Rooms outlive their server, so a test
# that stops its server ends its rooms too.
end_rooms() {
    local play pids="" alive p
    play="$(cd "$1" && pwd -P)"
    for p in /proc/[0-9]*; do
        [ "$(readlink "$p/cwd" 2>/dev/null)" = "$play" ] || continue
        case "$(basename "$(readlink "$p/exe" 2>/dev/null)")" in
        korvelin-room*) pids="$pids ${p#/proc/}" ;;
        esac
    done
    [ -n "$pids" ] || return 0
    kill $pids 2>/dev/null || true
    for _ in $(seq 50); do
        alive=""
        for p in $pids; do kill -0 "$p" 2>/dev/null && alive="$alive $p"; done
        [ -n "$alive" ] || return 0
        sleep 0.1
    done
    kill -KILL $alive 2>/dev/null || true
}

# web_page_served BUILD: the page built into BUILD, playwright-core beside
# it, and BUILD/site served as web_serve does: what a script that drives the
# built page needs first.
web_page_served() {
    bash "$root/tools/build_web.sh" "$1" >/dev/null
    web_playwright "$1"
    web_serve "$1/site"
}

# web_page_run SCRIPT ARGUMENTS...: the page built into $web_build and
# served, then SCRIPT (of the source tree) run by node in Debian's chromium
# with the page's address and ARGUMENTS.
web_page_run() {
    local script="$1"
    shift
    web_page_served "$web_build"
    CHROMIUM="$(command -v chromium)" node "$root/$script" "http://127.0.0.1:$web_port/" "$@"
}

# web_serve SITE: serves SITE on a free loopback port, given in $web_port,
# until the script ends; returns once the page answers.
web_serve() {
    web_port="$(free_port)"
    python3 -m http.server "$web_port" --bind 127.0.0.1 --directory "$1" >/dev/null 2>&1 &
    web_server=$!
    trap 'kill "$web_server" 2>/dev/null || true; wait "$web_server" 2>/dev/null || true' EXIT
    wait_for_url "http://127.0.0.1:$web_port/"
}
