# SPDX-License-Identifier: GPL-3.0-or-later
# What the end-to-end shell scripts share, sourced at their start with the
# arguments CTest gave them (korvelin-sim, the source folder, the real game):
#
#     source "$2/tests/e2e/harness.sh"
#
# It sets strict mode without -e (a failed check is counted, not fatal),
# source_dir (the source folder, absolute) and work (a scratch folder,
# removed at exit; a script with more to clean up sets its own EXIT trap
# and removes $work there). fail TEXT counts a failed check and says so in
# a "FAIL:" line; passed ends the script: 1 after any failure, else "ok".
set -uo pipefail
source_dir="$(cd "$2" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

passed() {
    if [ "$failures" != 0 ]; then exit 1; fi
    echo "ok"
    exit 0
}
