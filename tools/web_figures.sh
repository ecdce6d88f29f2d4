#!/bin/bash
# Figures of the web build: download size, load to title, idle CPU at the
# title, in headless chromium against the page served on localhost.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KORVELIN_WEB_BUILD:-$root/build-web}"

bash "$root/tools/build_web.sh" "$build" >/dev/null
npm_dir="$build/npm"
if [ ! -d "$npm_dir/node_modules/playwright-core" ]; then
    mkdir -p "$npm_dir"
    cp "$root/web/package.json" "$root/web/package-lock.json" "$npm_dir/"
    (cd "$npm_dir" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi
port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$build/site" >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT
sleep 0.5
CHROMIUM="$(command -v chromium)" node "$root/tools/web_figures.mjs" \
    "http://127.0.0.1:$port/" "$build/site" "$npm_dir/node_modules"
