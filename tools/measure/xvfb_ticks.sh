# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the idle measurements: a private Xvfb server and the processor
# time of a process. The caller sets pid to the measured process.

work="$(mktemp -d)"
xvfb_pid=""
pid=""
finish() {
    # Under set -e a killed child's status would become the script's own.
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT

# start_xvfb "$work" [ARGUMENTS...] starts the private server.
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/support/xvfb.sh"

# Processor time in nanoseconds of every thread of the process, from the
# scheduler's own statistics (the first field of each thread's schedstat):
# clock ticks of 10 ms are too coarse for a process that idles well.
cpu_ns() {
    local total=0 task run
    for task in /proc/"$1"/task/*/schedstat; do
        read -r run _ < "$task" 2>/dev/null || continue
        total=$((total + run))
    done
    echo "$total"
}
