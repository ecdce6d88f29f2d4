#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The processor time the real game uses while it waits for the player, as a
# share of one core, from the scheduler's statistics of all its threads
# (nanoseconds): on the title menu, in a human turn of a game of two humans
# (S, ALICE, BOB, Enter, Enter) with the pointer resting on the board, in
# the hall of fame (F), the options box (O), the tiles-left board (T) and
# the question "Want to Quit ?" (Q, answered N). Each phase first idles
# some seconds untouched, then is measured over some seconds. The game runs
# in a scratch folder with copies of the data files, on a private Xvfb
# server, driven with xdotool. The X server's share is shown too.
#
# When Debian's dosbox is installed it runs beside the game on the same
# server, idle at its prompt with sound off, and each phase gives the
# game's share against DOSBox's over the same seconds. Nothing else needs
# dosbox.
#
#   tools/measure/measure_idle_cpu_game.sh [KORVELIN [SECONDS [SETTLE]]]
#   tools/measure/measure_idle_cpu_game.sh build/korvelin 10 4
#
# The game gets SDL's dummy audio driver unless SDL_AUDIODRIVER says
# otherwise: an audio device open with its thread, as on a machine with a
# sound card. KORVELIN_SHOTS=folder keeps a picture of the window in each
# phase there, to see that each was reached.
set -euo pipefail

here="$(cd "$(dirname "$0")/../.." && pwd)"
game="$(realpath "${1:-$here/build/korvelin}")"
seconds="${2:-10}"
settle="${3:-4}"
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
[ -x "$game" ] || { echo "no game at $game" >&2; exit 1; }
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

source "$here/tools/measure/xvfb_ticks.sh"

mkdir "$work/play"
cp "$here"/data/* "$work/play/"

start_xvfb "$work" -noreset || exit 1

dosbox_pid=""
stop_dosbox() {
    [ -n "$dosbox_pid" ] && kill "$dosbox_pid" 2>/dev/null && wait "$dosbox_pid" 2>/dev/null || true
    finish
}
trap stop_dosbox EXIT
if command -v dosbox >/dev/null; then
    mkdir "$work/dosbox"
    cat > "$work/dosbox/idle.conf" <<'CONF'
[sdl]
fullscreen=false
output=surface
[mixer]
nosound=true
[speaker]
pcspeaker=false
tandy=off
disney=false
[sblaster]
sbtype=none
oplmode=none
[gus]
gus=false
[midi]
mpu401=none
mididevice=none
[joystick]
joysticktype=none
[autoexec]
CONF
    # Its own home, so that it leaves the user's alone.
    (cd "$work/dosbox" && HOME="$work/dosbox" SDL_AUDIODRIVER=dummy \
        exec dosbox -conf "$work/dosbox/idle.conf" </dev/null >/dev/null 2>&1) &
    dosbox_pid=$!
fi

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
focus() { xdotool windowfocus "$window" 2>/dev/null || true; }
focus
# The pointer rests over the window, as a player's would.
xdotool mousemove --window "$window" 700 500

echo "game: $game, SDL_AUDIODRIVER=$SDL_AUDIODRIVER; each phase idles ${settle} s, then is measured"
measure() {
    local name="$1" start_ns end_ns c0 c1 s0 s1 d0=0 d1=0 threads
    sleep "$settle"
    kill -0 "$pid" 2>/dev/null || { echo "the game ended early" >&2; exit 1; }
    start_ns="$(date +%s%N)"
    c0="$(cpu_ns "$pid")"
    s0="$(cpu_ns "$xvfb_pid")"
    [ -n "$dosbox_pid" ] && d0="$(cpu_ns "$dosbox_pid")"
    sleep "$seconds"
    c1="$(cpu_ns "$pid")"
    s1="$(cpu_ns "$xvfb_pid")"
    [ -n "$dosbox_pid" ] && d1="$(cpu_ns "$dosbox_pid")"
    end_ns="$(date +%s%N)"
    threads="$(ls "/proc/$pid/task" | wc -l)"
    if [ -n "${KORVELIN_SHOTS:-}" ]; then
        import -window "$window" "$KORVELIN_SHOTS/${name// /-}.png"
    fi
    awk -v name="$name" -v c=$((c1 - c0)) -v s=$((s1 - s0)) -v d=$((d1 - d0)) \
        -v dosbox="${dosbox_pid:+yes}" -v threads="$threads" -v ns=$((end_ns - start_ns)) 'BEGIN {
        line = sprintf("%-13s game %.3f %% of one core (%d threads), X server %.3f %%",
                       name ":", 100 * c / ns, threads, 100 * s / ns)
        if (dosbox == "yes")
            line = line sprintf(", DOSBox at its prompt %.3f %%, game/DOSBox %.4f", 100 * d / ns,
                                d > 0 ? c / d : 0)
        printf "%s, over %.1f s\n", line, ns / 1e9
    }'
}

keys() { focus; xdotool key --delay 80 "$@"; }

# The start-up pass times the machine for half a second before the title.
sleep 2
measure "title"

keys s
sleep 1
focus
xdotool type --delay 80 alice
keys Return
xdotool type --delay 80 bob
keys Return Return
# The racks are dealt and the first turn set up before the player is asked.
sleep 4
measure "human turn"

keys f
sleep 1
measure "hall of fame"
keys f
sleep 1

keys o
sleep 1
measure "options box"
keys e
sleep 1

keys t
sleep 1
measure "tiles left"
keys t
sleep 1

keys q
sleep 1
measure "question"
keys n
