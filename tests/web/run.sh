#!/bin/bash
# The browser test of the web build. Builds the page into build-web, installs
# playwright-core (npm, never a browser) beside it, serves the page on a free
# loopback port and runs the test in Debian's chromium.
# Argument: korvelin-sim, for the reference pictures.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
sim="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
build="${KORVELIN_WEB_BUILD:-$root/build-web}"

bash "$root/tools/build_web.sh" "$build"

# playwright-core from the lock file, outside the source tree.
npm_dir="$build/npm"
mkdir -p "$npm_dir"
if ! cmp -s "$root/web/package-lock.json" "$npm_dir/package-lock.json" ||
   [ ! -d "$npm_dir/node_modules/playwright-core" ]; then
    cp "$root/web/package.json" "$root/web/package-lock.json" "$npm_dir/"
    (cd "$npm_dir" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi

port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$build/site" >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
    if python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/')" 2>/dev/null; then
        break
    fi
    sleep 0.1
done

CHROMIUM="$(command -v chromium)" node "$root/tests/web/browser_test.mjs" \
    "http://127.0.0.1:$port/" "$sim" "$root" "$npm_dir/node_modules"
