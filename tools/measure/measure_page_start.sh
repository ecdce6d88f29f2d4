#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The page's start-up as Lighthouse 12 sees it in its mobile setting (a slow
# phone: the processor four times as slow, a slow 4G line), against the web
# build served on localhost with Debian's chromium: the performance score,
# its metrics and every long task. Lighthouse comes from npm into the build
# folder (never into the source tree); nothing else uses it.
#
#   tools/measure/measure_page_start.sh [RUNS]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${KORVELIN_WEB_BUILD:-$root/build-web}"
runs="${1:-3}"
# Lighthouse 13 needs a newer node than Debian's.
lighthouse_version=12.2.3
source "$root/tests/web/web_serve.sh"
command -v chromium >/dev/null || { echo "chromium is not installed" >&2; exit 1; }

bash "$root/tools/build_web.sh" "$build" >/dev/null
lighthouse_dir="$build/lighthouse"
if [ ! -x "$lighthouse_dir/node_modules/.bin/lighthouse" ] ||
   ! grep -q "\"version\": \"$lighthouse_version\"" "$lighthouse_dir/node_modules/lighthouse/package.json"; then
    mkdir -p "$lighthouse_dir"
    echo '{"private": true}' > "$lighthouse_dir/package.json"
    (cd "$lighthouse_dir" && npm install --no-audit --no-fund --loglevel=error "lighthouse@$lighthouse_version")
fi
web_serve "$build/site"

reports="$(mktemp -d)"
for run in $(seq "$runs"); do
    CHROME_PATH="$(command -v chromium)" "$lighthouse_dir/node_modules/.bin/lighthouse" \
        "http://127.0.0.1:$web_port/" --only-categories=performance --form-factor=mobile \
        --output=json --output-path="$reports/run$run.json" --quiet \
        --chrome-flags="--headless=new --no-sandbox --disable-gpu --user-data-dir=$reports/profile$run"
done
python3 - "$reports" "$runs" <<'PY'
import json, os, sys
folder, runs = sys.argv[1], int(sys.argv[2])
names = [("first-contentful-paint", "FCP"), ("largest-contentful-paint", "LCP"),
         ("speed-index", "speed index"), ("total-blocking-time", "TBT"),
         ("cumulative-layout-shift", "CLS"), ("max-potential-fid", "max potential FID")]
scores = []
for run in range(1, runs + 1):
    report = json.load(open(os.path.join(folder, f"run{run}.json")))
    audits = report["audits"]
    score = round(100 * report["categories"]["performance"]["score"])
    scores.append(score)
    figures = ", ".join(f"{label} {audits[key]['numericValue']:.0f}" + ("" if key == "cumulative-layout-shift" else " ms")
                        if key != "cumulative-layout-shift" else f"{label} {audits[key]['numericValue']:.3f}"
                        for key, label in names)
    print(f"run {run}: performance {score}; {figures}")
    tasks = audits.get("long-tasks", {}).get("details", {}).get("items", [])
    longest = max((t["duration"] for t in tasks), default=0)
    print(f"  long tasks (over 50 ms on the simulated phone): {len(tasks)}, the longest {longest:.0f} ms")
    for t in sorted(tasks, key=lambda t: t["startTime"]):
        print(f"    at {t['startTime']:6.0f} ms: {t['duration']:4.0f} ms  {t.get('url', '')}")
scores.sort()
print(f"performance over {runs} runs: median {scores[runs // 2]} (from {scores[0]} to {scores[-1]})")
PY
[ -n "${KORVELIN_LIGHTHOUSE_KEEP:-}" ] && cp "$reports"/run*.json "$KORVELIN_LIGHTHOUSE_KEEP"/
rm -rf "$reports"
