#!/bin/bash
# The processor time the real game uses while it waits for the player, as a
# share of one core: first on the title menu, then in a human turn of a game
# of two humans (S, ALICE, BOB, Enter, Enter), each over some seconds. The
# game runs in a scratch folder with copies of the data files, on a private
# Xvfb server, driven with xdotool. The X server's share is shown too.
#
#   tools/measure_idle_cpu_game.sh [KORVELIN [SECONDS]]
#   tools/measure_idle_cpu_game.sh build/korvelin 10
#
# SDL_AUDIODRIVER=dummy in the environment gives the game an audio thread
# as on a machine with a sound card; KORVELIN_SHOT=file.png keeps a picture
# of the window in the human turn, to see that the turn was reached.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
game="$(realpath "${1:-$here/build/korvelin}")"
seconds="${2:-10}"
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
[ -x "$game" ] || { echo "no game at $game" >&2; exit 1; }

source "$here/tools/xvfb_ticks.sh"

mkdir "$work/play"
cp "$here"/data/* "$work/play/"

start_xvfb -noreset

(cd "$work/play" && exec "$game" </dev/null >/dev/null 2>&1) &
pid=$!

window=""
for _ in $(seq 200); do
    window="$(xdotool search --onlyvisible --name '^Korvelin$' 2>/dev/null | head -n1 || true)"
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || { echo "the game ended early" >&2; exit 1; }
    sleep 0.05
done
[ -n "$window" ] || { echo "no window named Korvelin" >&2; exit 1; }
xdotool windowfocus "$window" 2>/dev/null || true
# The pointer rests over the window, as a player's would.
xdotool mousemove --window "$window" 700 500

hz="$(getconf CLK_TCK)"
measure() {
    local name="$1" start_ns end_ns c0 c1 s0 s1
    kill -0 "$pid" 2>/dev/null || { echo "the game ended early" >&2; exit 1; }
    start_ns="$(date +%s%N)"
    c0="$(ticks "$pid")"
    s0="$(ticks "$xvfb_pid")"
    sleep "$seconds"
    c1="$(ticks "$pid")"
    s1="$(ticks "$xvfb_pid")"
    end_ns="$(date +%s%N)"
    awk -v name="$name" -v c=$((c1 - c0)) -v s=$((s1 - s0)) -v hz="$hz" \
        -v ns=$((end_ns - start_ns)) 'BEGIN {
        wall = ns / 1e9
        printf "%-11s game %.2f %% of one core, X server %.2f %%, over %.1f s\n",
               name ":", 100 * c / hz / wall, 100 * s / hz / wall, wall
    }'
}

# The start-up pass times the machine for half a second before the title.
sleep 3
measure "title"

keys() { xdotool key --delay 80 "$@"; }
keys s
sleep 1
xdotool type --delay 80 alice
keys Return
xdotool type --delay 80 bob
keys Return Return
# The racks are dealt and the first turn set up before the player is asked.
sleep 5
measure "human turn"
if [ -n "${KORVELIN_SHOT:-}" ]; then
    import -window "$window" "$KORVELIN_SHOT"
fi
