#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command on a private Xvfb server for some seconds and reports the
# processor time it used, as a share of one core, from the scheduler's
# statistics of all its threads (nanoseconds). The X server's share is shown
# too, since presenting frames costs it work as well.
#
#   tools/measure/measure_idle_cpu.sh SECONDS COMMAND [ARGUMENTS...]
#   tools/measure/measure_idle_cpu.sh 10 build/tools/bench/korvelin_poll_probe
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 SECONDS COMMAND [ARGUMENTS...]" >&2
    exit 2
fi
seconds="$1"
shift
command -v Xvfb >/dev/null || { echo "Xvfb is not installed" >&2; exit 1; }

source "$(dirname "$0")/xvfb_ticks.sh"
start_xvfb "$work" || exit 1

"$@" >/dev/null 2>&1 &
pid=$!

sleep 1 # start-up is not idling
kill -0 "$pid" 2>/dev/null || { echo "the command ended early" >&2; exit 1; }
start_ns="$(date +%s%N)"
command_before="$(cpu_ns "$pid")"
server_before="$(cpu_ns "$xvfb_pid")"
sleep "$seconds"
command_after="$(cpu_ns "$pid")"
server_after="$(cpu_ns "$xvfb_pid")"
end_ns="$(date +%s%N)"

awk -v c=$((command_after - command_before)) -v s=$((server_after - server_before)) \
    -v ns=$((end_ns - start_ns)) 'BEGIN {
    printf "command: %.3f %% of one core over %.1f s\n", 100 * c / ns, ns / 1e9
    printf "X server: %.3f %% of one core\n", 100 * s / ns
}'
