#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real game at the command line: --help and --version answer and end
# with 0, anything else is refused with the usage line and 2; without a
# display it says in one line why it cannot open a window and ends with 1
# at once; a driver that shows nothing is taken only when named. The rooms'
# server answers --version and --help too.
# Arguments: korvelin-sim, the source folder, the real game (empty when it
# is not built).
source "$2/tests/e2e/harness.sh"
game="${3:-}"
if [ -z "$game" ]; then
    echo "skipped: the real game is not built"
    exit 77
fi
version="$(sed -n 's/^## \([0-9.]*\) (.*/\1/p' "$source_dir/NEWS.md" | head -n 1)"
usage="Usage: korvelin [--help | --version]"

# ARGUMENTS;status;first line of standard output;first line of errors
while IFS=';' read -r args status out err; do
    read -r -a argv <<<"$args"
    (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$game" "${argv[@]}" \
        >"$work/out" 2>"$work/err" </dev/null)
    got=$?
    [ "$got" = "$status" ] || fail "korvelin $args ended with $got, not $status"
    [ "$(head -n 1 "$work/out")" = "$out" ] || fail "korvelin $args printed: $(cat "$work/out")"
    [ "$(head -n 1 "$work/err")" = "$err" ] || fail "korvelin $args said: $(cat "$work/err")"
    if [ "$status" = 2 ]; then
        [ "$(sed -n 2p "$work/err")" = "$usage" ] || fail "korvelin $args gave no usage line"
    fi
    [ -z "$(ls -A "$work" | grep -v -x -e out -e err)" ] || fail "korvelin $args wrote files"
done <<EOF2
--version;0;korvelin $version;
--help;0;$usage;
--bogus;2;;korvelin: unknown option --bogus
-v;2;;korvelin: unknown option -v
--version --help;2;;korvelin: the game takes no arguments
folder;2;;korvelin: the game takes no arguments
EOF2

# No display at all, then a display that does not answer: one line, 1,
# within two seconds.
for display in "" ":$((RANDOM % 1000 + 5000))"; do
    start=$(date +%s%N)
    (cd "$work" && env -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER DISPLAY="$display" \
        SDL_AUDIODRIVER=dummy timeout 20 "$game" >"$work/out" 2>"$work/err" </dev/null)
    got=$?
    took=$((($(date +%s%N) - start) / 1000000))
    [ "$got" = 1 ] || fail "with DISPLAY='$display' the game ended with $got, not 1"
    [ "$took" -lt 2000 ] || fail "with DISPLAY='$display' the game took $took ms to end"
    [ "$(wc -l <"$work/err")" = 1 ] || fail "with DISPLAY='$display' it said: $(cat "$work/err")"
    grep -q "^korvelin: cannot open a window: .*SDL says: .*x11" "$work/err" ||
        fail "with DISPLAY='$display' it said: $(cat "$work/err")"
    if [ -z "$display" ]; then
        grep -q "no display is set" "$work/err" || fail "it did not say that no display is set"
    fi
    [ ! -s "$work/out" ] || fail "with DISPLAY='$display' it printed: $(cat "$work/out")"
done

# A driver asked for by name is taken: the offscreen one starts the game,
# which then waits at the title until it is stopped.
mkdir -p "$work/play"
cp "$source_dir"/data/* "$work/play/"
(cd "$work/play" && env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    timeout 3 "$game" >/dev/null 2>"$work/err" </dev/null)
got=$?
[ "$got" = 124 ] || fail "SDL_VIDEODRIVER=offscreen ended with $got: $(cat "$work/err")"
# A driver named that does not work says so.
(cd "$work" && env SDL_VIDEODRIVER=none-such timeout 10 "$game" >/dev/null 2>"$work/err" </dev/null)
got=$?
[ "$got" = 1 ] && grep -q "^korvelin: cannot open a window: SDL_VIDEODRIVER=none-such" "$work/err" ||
    fail "an unknown driver gave $got: $(cat "$work/err")"

# The rooms' server beside the twin, when it is built.
server="$(dirname "$1")/korvelin-server"
if [ -x "$server" ]; then
    [ "$("$server" --version 2>&1)" = "korvelin-server $version" ] ||
        fail "korvelin-server --version said: $("$server" --version 2>&1)"
    "$server" --help >"$work/out" 2>"$work/err"
    got=$?
    [ "$got" = 0 ] && grep -q "^usage: korvelin-server " "$work/out" && [ ! -s "$work/err" ] ||
        fail "korvelin-server --help gave $got: $(cat "$work/out" "$work/err")"
    "$server" --bogus >"$work/out" 2>"$work/err"
    got=$?
    [ "$got" = 2 ] && grep -q "^usage: korvelin-server " "$work/err" && [ ! -s "$work/out" ] ||
        fail "korvelin-server --bogus gave $got: $(cat "$work/out" "$work/err")"
fi

passed
