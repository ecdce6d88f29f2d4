#!/bin/bash
# Runs a command on a private Xvfb server for some seconds and reports the
# processor time it used, as a share of one core, read from
# /proc/<pid>/stat (user + system time). The X server's share is shown too,
# since presenting frames costs it work as well.
#
#   tools/measure_idle_cpu.sh SECONDS COMMAND [ARGUMENTS...]
#   tools/measure_idle_cpu.sh 10 build/tools/bench/korvelin_poll_probe
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 SECONDS COMMAND [ARGUMENTS...]" >&2
    exit 2
fi
seconds="$1"
shift
command -v Xvfb >/dev/null || { echo "Xvfb is not installed" >&2; exit 1; }

work="$(mktemp -d)"
xvfb_pid=""
pid=""
finish() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT

# Xvfb picks a free display itself and writes its number when it is ready.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

"$@" >/dev/null 2>&1 &
pid=$!

# User and system time in clock ticks: fields 14 and 15, counted after the
# command name, which may itself hold blanks and parentheses.
ticks() {
    local stat
    stat="$(cat "/proc/$1/stat")"
    stat="${stat##*) }"
    set -- $stat
    echo $(( ${12} + ${13} ))
}

sleep 1 # start-up is not idling
kill -0 "$pid" 2>/dev/null || { echo "the command ended early" >&2; exit 1; }
hz="$(getconf CLK_TCK)"
start_ns="$(date +%s%N)"
command_before="$(ticks "$pid")"
server_before="$(ticks "$xvfb_pid")"
sleep "$seconds"
command_after="$(ticks "$pid")"
server_after="$(ticks "$xvfb_pid")"
end_ns="$(date +%s%N)"

awk -v c=$((command_after - command_before)) -v s=$((server_after - server_before)) \
    -v hz="$hz" -v ns=$((end_ns - start_ns)) 'BEGIN {
    wall = ns / 1e9
    printf "command: %.2f %% of one core over %.1f s\n", 100 * c / hz / wall, wall
    printf "X server: %.2f %% of one core\n", 100 * s / hz / wall
}'
