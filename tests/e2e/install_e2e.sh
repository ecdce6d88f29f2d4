#!/bin/bash
# The installed game: cmake --install into a scratch prefix, the layout it
# gives, and the launcher under Xvfb, run twice and once more from a moved
# installation: the play folder is seeded once, and what is in it is kept.
# Arguments: korvelin-sim (in the build folder), the source folder, the
# real game (empty when it is not built).
set -uo pipefail
source_dir="$(cd "$2" && pwd)"
if [ -z "${3:-}" ]; then
    echo "skipped: the real game is not built"
    exit 0
fi

# The build folder is the one above the sim that cmake can install from.
build="$(cd "$(dirname "$1")" && pwd)"
while [ ! -f "$build/cmake_install.cmake" ] && [ "$build" != / ]; do
    build="$(dirname "$build")"
done
[ -f "$build/cmake_install.cmake" ] || { echo "FAIL: no build folder above $1"; exit 1; }

work="$(mktemp -d)"
xvfb_pid=""
game_pid=""
finish() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    chmod -R u+w "$work" 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# ---- The layout ----------------------------------------------------------

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    { echo "FAIL: cmake --install: $(cat "$work/install.log")"; exit 1; }

[ -x "$prefix/bin/korvelin" ] || fail "no launcher bin/korvelin"
head -n 1 "$prefix/bin/korvelin" | grep -qx '#!/bin/sh' || fail "the launcher is no sh script"
cmp -s "$prefix/libexec/korvelin/korvelin" "$3" || fail "libexec/korvelin/korvelin is not the game"
for f in "$source_dir"/data/*; do
    cmp -s "$f" "$prefix/share/korvelin/$(basename "$f")" ||
        fail "share/korvelin lacks $(basename "$f")"
done
[ "$(ls "$prefix/share/korvelin" | wc -l)" = "$(ls "$source_dir/data" | wc -l)" ] ||
    fail "share/korvelin holds more than the data files: $(ls "$prefix/share/korvelin")"

desktop="$prefix/share/applications/korvelin.desktop"
grep -qx "Exec=$prefix/bin/korvelin" "$desktop" || fail "the desktop entry does not start the launcher"
grep -qx "Icon=korvelin" "$desktop" || fail "the desktop entry names no icon"
grep -qx "Type=Application" "$desktop" || fail "the desktop entry is no application"

# The icons are the committed renderings of the tile picture, at their sizes.
python3 "$source_dir/tools/make_icon.py" "$source_dir/data/TILES.TXT" "$work/icons"
for size in 48 96; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/korvelin.png"
    cmp -s "$icon" "$source_dir/desktop/icons/korvelin-$size.png" || fail "the ${size}x$size icon is not installed"
    cmp -s "$icon" "$work/icons/korvelin-$size.png" || fail "the ${size}x$size icon is not what tools/make_icon.py makes"
    [ "$(od -An -tx1 -j16 -N8 "$icon" | tr -d ' \n')" = "$(printf '%08x%08x' "$size" "$size")" ] ||
        fail "the ${size}x$size icon has another size"
done

# ---- The launcher in a window ----------------------------------------------

for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null; then
        [ "$failures" = 0 ] || exit 1
        echo "ok (the launcher's runs skipped: $tool is missing)"
        exit 0
    fi
done
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY
export SDL_AUDIODRIVER=dummy

# launch NAME COMMAND...: starts the launcher, waits for its window, leaves
# the title with E and gives the exit status in $work/NAME.status.
launch() {
    local name="$1"
    shift
    "$@" </dev/null >"$work/$name.out" 2>"$work/$name.err" &
    game_pid=$!
    local window=""
    for _ in $(seq 200); do
        kill -0 "$game_pid" 2>/dev/null || break
        window="$(xdotool search --onlyvisible --name '^Korvelin$' 2>/dev/null | head -n1)"
        [ -n "$window" ] && break
        sleep 0.05
    done
    # The title empties the keyboard before it waits for a letter, so E
    # is given until the program takes it.
    for _ in $(seq 40); do
        kill -0 "$game_pid" 2>/dev/null || break
        [ -n "$window" ] && xdotool windowfocus "$window" key e >/dev/null 2>&1
        sleep 0.5
    done
    wait "$game_pid"
    echo $? >"$work/$name.status"
    game_pid=""
}

home="$work/home"
xdg="$work/xdg"
play="$xdg/korvelin"
mkdir -p "$home"

# First run: an empty play folder is made and seeded.
launch first env HOME="$home" XDG_DATA_HOME="$xdg" "$prefix/bin/korvelin"
[ "$(cat "$work/first.status")" = 0 ] ||
    fail "the first run ended with $(cat "$work/first.status"): $(cat "$work/first.err")"
grep -q "Good bye \.\.\." "$work/first.out" || fail "the first run said no Good bye"
for f in "$source_dir"/data/*; do
    cmp -s "$f" "$play/$(basename "$f")" || fail "the play folder was not given $(basename "$f")"
done
[ "$(ls -A "$play" | wc -l)" = "$(ls "$source_dir/data" | wc -l)" ] ||
    fail "the play folder holds more than the data files: $(ls -A "$play")"
[ ! -e "$home/.local" ] || fail "XDG_DATA_HOME was set, yet ~/.local was made"

# Second run, from the installation moved elsewhere and started through a
# link on the PATH: a changed hall of fame is kept, a lost file comes back.
printf 'ZED\r\n 1/JAN/2020\r\n77\r\n%.0s' $(seq 12) >"$play/HALL2.SCR"
cp "$play/HALL2.SCR" "$work/hall-kept"
rm "$play/KORVELIN.TXT"
mv "$prefix" "$work/moved"
chmod -R a-w "$work/moved/share/korvelin"
mkdir -p "$work/path"
ln -s "$work/moved/bin/korvelin" "$work/path/korvelin"
launch second env HOME="$home" XDG_DATA_HOME="$xdg" PATH="$work/path:$PATH" korvelin
[ "$(cat "$work/second.status")" = 0 ] ||
    fail "the moved installation ended with $(cat "$work/second.status"): $(cat "$work/second.err")"
cmp -s "$play/HALL2.SCR" "$work/hall-kept" || fail "the second run replaced the changed HALL2.SCR"
cmp -s "$play/KORVELIN.TXT" "$source_dir/data/KORVELIN.TXT" || fail "the lost KORVELIN.TXT did not come back"
[ -w "$play/KORVELIN.TXT" ] || fail "a file seeded from a read-only installation is not writable"

# Third run: a relative XDG_DATA_HOME is ignored for ~/.local/share; a
# settings file already there is kept even when the game cannot read it,
# and the game's own exit status (106, a number that is no number) comes
# through the launcher.
home2="$work/home2"
mkdir -p "$home2/.local/share/korvelin"
printf 'x\r\nNORMAL\r\nON\r\n' >"$home2/.local/share/korvelin/KORVELIN.INI"
cp "$home2/.local/share/korvelin/KORVELIN.INI" "$work/ini-kept"
launch third env HOME="$home2" XDG_DATA_HOME=relative "$work/moved/bin/korvelin"
[ "$(cat "$work/third.status")" = 106 ] ||
    fail "the unreadable settings gave $(cat "$work/third.status"), not 106: $(cat "$work/third.err")"
cmp -s "$home2/.local/share/korvelin/KORVELIN.INI" "$work/ini-kept" || fail "the settings file was replaced"
[ -f "$home2/.local/share/korvelin/TILES.TXT" ] || fail "\$HOME/.local/share/korvelin was not seeded"

# A launcher whose data are gone says so and fails.
chmod -R u+w "$work/moved/share/korvelin"
rm -rf "$work/moved/share/korvelin"
out="$(HOME="$home" XDG_DATA_HOME="$xdg" "$work/moved/bin/korvelin" 2>&1 </dev/null)"
status=$?
if [ "$status" != 1 ] || [[ "$out" != *"data files are missing"* ]]; then
    fail "a launcher without data gave $status: $out"
fi

if [ "$failures" != 0 ]; then exit 1; fi
echo "ok"
