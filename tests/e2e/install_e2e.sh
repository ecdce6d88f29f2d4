#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The installed game: cmake --install into a scratch prefix, the layout it
# gives, and the launcher under Xvfb, run twice and once more from a moved
# installation: the play folder is seeded once, and what is in it is kept.
# Arguments: korvelin-sim (in the build folder), the source folder, the
# real game (empty when it is not built).
source "$2/tests/e2e/harness.sh"
if [ -z "${3:-}" ]; then
    echo "skipped: the real game is not built"
    exit 77
fi

# The build folder is the one above the sim that cmake can install from.
build="$(cd "$(dirname "$1")" && pwd)"
while [ ! -f "$build/cmake_install.cmake" ] && [ "$build" != / ]; do
    build="$(dirname "$build")"
done
[ -f "$build/cmake_install.cmake" ] || { echo "FAIL: no build folder above $1"; exit 1; }

source "$source_dir/tests/support/xvfb.sh"

xvfb_pid=""
game_pid=""
finish() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    chmod -R u+w "$work" 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT

# ---- The layout ----------------------------------------------------------

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    { echo "FAIL: cmake --install: $(cat "$work/install.log")"; exit 1; }

[ -x "$prefix/bin/korvelin" ] || fail "no launcher bin/korvelin"
head -n 1 "$prefix/bin/korvelin" | grep -qx '#!/bin/sh' || fail "the launcher is no sh script"
cmp -s "$prefix/libexec/korvelin/korvelin" "$3" || fail "libexec/korvelin/korvelin is not the game"
for f in "$source_dir"/data/*; do
    cmp -s "$f" "$prefix/share/games/korvelin/$(basename "$f")" ||
        fail "share/games/korvelin lacks $(basename "$f")"
done
[ "$(ls "$prefix/share/games/korvelin" | wc -l)" = "$(ls "$source_dir/data" | wc -l)" ] ||
    fail "share/games/korvelin holds more than the data files: $(ls "$prefix/share/games/korvelin")"

desktop="$prefix/share/applications/korvelin.desktop"
grep -qx "Exec=$prefix/bin/korvelin" "$desktop" || fail "the desktop entry does not start the launcher"
grep -qx "Icon=korvelin" "$desktop" || fail "the desktop entry names no icon"
grep -qx "Type=Application" "$desktop" || fail "the desktop entry is no application"

# The icons are the committed renderings of the tile picture, at their sizes.
python3 "$source_dir/tools/generate/make_icon.py" "$source_dir/data/TILES.TXT" "$work/icons"
for size in 48 96 128; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/korvelin.png"
    cmp -s "$icon" "$source_dir/desktop/icons/korvelin-$size.png" || fail "the ${size}x$size icon is not installed"
    cmp -s "$icon" "$work/icons/korvelin-$size.png" || fail "the ${size}x$size icon is not what tools/generate/make_icon.py makes"
    [ "$(od -An -tx1 -j16 -N8 "$icon" | tr -d ' \n')" = "$(printf '%08x%08x' "$size" "$size")" ] ||
        fail "the ${size}x$size icon has another size"
done
svg="$prefix/share/icons/hicolor/scalable/apps/korvelin.svg"
cmp -s "$svg" "$work/icons/korvelin.svg" || fail "the scalable icon is not what tools/generate/make_icon.py makes"
cmp -s "$svg" "$source_dir/desktop/icons/korvelin.svg" || fail "the scalable icon is not the committed one"

# ---- The launcher on its own -----------------------------------------------
# A copy of the installation whose game only tells where it was started, so
# that the launcher's own work is seen without a window.

stub="$work/stub"
cmake --install "$build" --prefix "$stub" >/dev/null 2>&1 || fail "cmake --install into $stub"
# stub_game FILE: a game that prints its folder and its arguments.
stub_game() {
    mkdir -p "$(dirname "$1")"
    printf '#!/bin/sh\npwd -P\necho "$@"\n' >"$1"
    chmod +x "$1"
}
stub_game "$stub/libexec/korvelin/korvelin"

# stub_run NAME LAUNCHER ENV...: runs the launcher with only the given
# environment and PATH; status, output and errors in $work/NAME.*.
stub_run() {
    local name="$1" launcher="$2"
    shift 2
    mkdir -p "$work/cwd"
    (cd "$work/cwd" && env -i PATH="${STUB_PATH:-$PATH}" "$@" "$launcher" </dev/null \
        >"$work/$name.out" 2>"$work/$name.err")
    echo $? >"$work/$name.status"
}
# stub_started NAME FOLDER: the stub game ran in the folder.
stub_started() {
    [ "$(cat "$work/$1.status")" = 0 ] && [ "$(head -n 1 "$work/$1.out")" = "$(cd "$2" && pwd -P)" ]
}
# stub_refused NAME: the launcher said why in one line and failed.
stub_refused() {
    [ "$(cat "$work/$1.status")" = 1 ] && [ ! -s "$work/$1.out" ] &&
        [ "$(wc -l <"$work/$1.err")" = 1 ] && grep -q "^korvelin: " "$work/$1.err"
}

mkdir -p "$work/cwd"
# The launcher answers --help itself, for the command the player typed: its
# play folder (a backslash in it kept as it is), with nothing made or looked
# at, and not the game's text. (ENVIRONMENT;the play folder it names)
while IFS=';' read -r environment named; do
    read -r -a assignments <<<"$environment"
    (cd "$work/cwd" && env -i PATH="$PATH" "${assignments[@]}" "$stub/bin/korvelin" --help \
        </dev/null >"$work/help.out" 2>"$work/help.err")
    status=$?
    [ "$status" = 0 ] && [ ! -s "$work/help.err" ] ||
        fail "the launcher's --help with $environment ended with $status: $(cat "$work/help.err")"
    [ "$(head -n 1 "$work/help.out")" = "Usage: korvelin [--help | --version]" ] ||
        fail "the launcher's --help gave no usage line: $(cat "$work/help.out")"
    grep -qxF "    $named" "$work/help.out" ||
        fail "the launcher's --help with $environment does not name $named: $(cat "$work/help.out")"
    ! grep -q -e "current folder" -e "$work/cwd" "$work/help.out" ||
        fail "the launcher's --help tells of the game's folder: $(cat "$work/help.out")"
done <<HELP
HOME=$work/home-opt;$work/home-opt/.local/share/korvelin
HOME=$work/home-opt XDG_DATA_HOME=$work/xdg\\n-opt;$work/xdg\\n-opt/korvelin
HOME=relative XDG_DATA_HOME=relative;(none: neither XDG_DATA_HOME nor HOME is an absolute folder)
HELP

# Any other option goes to the game as it is, before any play folder is
# made or looked at; the installed game answers --version through the
# launcher.
for option in --version --bogus; do
    (cd "$work/cwd" && env -i PATH="$PATH" HOME="$work/home-opt" "$stub/bin/korvelin" "$option" \
        </dev/null >"$work/option.out" 2>&1)
    [ "$(sed -n 2p "$work/option.out")" = "$option" ] ||
        fail "the launcher did not pass $option on: $(cat "$work/option.out")"
done
[ ! -e "$work/home-opt" ] || fail "an option made a play folder"
version="$(sed -n 's/^## \([0-9.]*\) (.*/\1/p' "$source_dir/NEWS.md" | head -n 1)"
[ "$(env -i PATH="$PATH" HOME="$work/home-opt" "$prefix/bin/korvelin" --version 2>&1)" = "korvelin $version" ] ||
    fail "the installed korvelin --version said: $("$prefix/bin/korvelin" --version 2>&1)"

# A returning player: the files the game only reads are brought up to the
# installed ones, the ones it writes stay as the player's games left them.
back="$work/back/korvelin"
mkdir -p "$back"
chmod 700 "$work/back" "$back"
for f in "$source_dir"/data/*; do
    printf 'from an older release\r\n' >"$back/$(basename "$f")"
done
cp "$back/KORVELIN.INI" "$work/ini-before"
stub_run back "$stub/bin/korvelin" HOME="$work" XDG_DATA_HOME="$work/back"
stub_started back "$back" || fail "the returning player's game did not start: $(cat "$work/back.err")"
for f in "$source_dir"/data/*; do
    name="$(basename "$f")"
    case "$name" in
    HALL[234].SCR | KORVELIN.INI)
        cmp -s "$back/$name" "$work/ini-before" || fail "the launcher replaced the player's $name" ;;
    *)
        cmp -s "$back/$name" "$f" || fail "the launcher did not refresh $name" ;;
    esac
done
[ "$(ls -A "$back" | wc -l)" = "$(ls "$source_dir/data" | wc -l)" ] ||
    fail "the refresh left more than the data files: $(ls -A "$back")"

# Links planted at the temporary names the launcher would use (its process
# number is known before it starts) are never written through.
planted="$work/planted/korvelin"
mkdir -p "$planted"
chmod 700 "$work/planted" "$planted"
echo precious >"$work/victim"
(cd "$work" && env -i PATH="$PATH" HOME="$work" XDG_DATA_HOME="$work/planted" sh -c '
    for f in "$1"/*; do ln -s "$2" "$3/.${f##*/}.partial.$$"; done
    exec "$4"' sh "$source_dir/data" "$work/victim" "$planted" "$stub/bin/korvelin" \
    </dev/null >/dev/null 2>&1)
[ "$(cat "$work/victim")" = precious ] || fail "the launcher wrote through a planted link"
cmp -s "$planted/TILES.TXT" "$source_dir/data/TILES.TXT" || fail "the planted folder was not seeded"

# The group database as the launcher sees it (getent): the player's own
# private group; the same group with another member; the same group as
# another user's first group.
player="$(id -un)"
player_gid="$(id -g)"
mkdir -p "$work/getent"
printf '#!/bin/sh\ncase "$1" in group) echo "$FAKE_GROUP" ;; passwd) printf "%%s\\n" "$FAKE_PASSWD" ;; esac\n' \
    >"$work/getent/getent"
chmod +x "$work/getent/getent"
# group_database KIND: sets the group and user entries (fake_group,
# fake_passwd) of that database.
group_database() {
    fake_group="$player:x:$player_gid:"
    fake_passwd="$player:x:$(id -u):$player_gid::/:/bin/sh"
    case "$1" in
    shared) fake_group="$player:x:$player_gid:$player,someone" ;;
    primary) fake_passwd="$fake_passwd"$'\n'"someone:x:4242:$player_gid::/:/bin/sh" ;;
    esac
}

# Folders another user could write or replace are refused, with nothing
# copied into them; a folder only an entry's owner may rename in (/tmp)
# is fine above the play folder. A folder its group may write is refused
# unless that group is the player's own private group.
# NAME|XDG_DATA_HOME|how it is made|refused|group database (the system's
# when empty)
while IFS='|' read -r name xdg make refused groups; do
    rm -rf "${work:?}/$name"
    mkdir -p "$work/$name/xdg/korvelin"
    chmod 700 "$work/$name" "$work/$name/xdg" "$work/$name/xdg/korvelin"
    if [[ "$make" == *chown* || "$make" == *"chgrp 100"* ]] && [ "$(id -u)" != 0 ]; then
        continue # only root can give a folder to another user or group
    fi
    (cd "$work/$name" && eval "$make")
    database=()
    if [ -n "$groups" ]; then
        group_database "$groups"
        database=(FAKE_GROUP="$fake_group" FAKE_PASSWD="$fake_passwd")
    fi
    STUB_PATH="${groups:+$work/getent:}$PATH" stub_run "refuse-$name" "$stub/bin/korvelin" \
        HOME="$work/$name" XDG_DATA_HOME="$work/$name/$xdg" "${database[@]}"
    if [ "$refused" = yes ]; then
        stub_refused "refuse-$name" ||
            fail "$name: not refused: $(cat "$work/refuse-$name.status") $(cat "$work/refuse-$name.err")"
        grep -q "not safe" "$work/refuse-$name.err" || fail "$name: $(cat "$work/refuse-$name.err")"
        [ ! -e "$work/$name/xdg/korvelin/TILES.TXT" ] || fail "$name: files were copied in"
    else
        stub_started "refuse-$name" "$work/$name/xdg/korvelin" ||
            fail "$name: refused: $(cat "$work/refuse-$name.err")"
    fi
done <<'EOF'
play folder writable by others|xdg|chmod o+w xdg/korvelin|yes
play folder of another user|xdg|chown 65534 xdg/korvelin|yes
folder above writable by others|xdg|chmod 777 xdg|yes
folder above of another user|xdg|chown 65534 xdg|yes
home writable by others|xdg|chmod 777 .|yes
home sticky and open to all|xdg|chmod 1777 .|no
link to a play folder of another user|link|chown 65534 xdg/korvelin; mkdir link; ln -s ../xdg/korvelin link/korvelin|yes
link in a folder writable by others|link|mkdir link; chmod 777 link; ln -s ../xdg/korvelin link/korvelin|yes
play folder its group may write|xdg|chgrp 100 xdg/korvelin; chmod 770 xdg/korvelin|yes
play folder shared by its group, setgid|xdg|chgrp 100 xdg/korvelin; chmod 2775 xdg/korvelin|yes
folder above its group may write|xdg|chgrp 100 xdg; chmod 775 xdg|yes
home its group may write|xdg|chgrp 100 .; chmod 775 .|yes
play folder of the player's private group|xdg|chmod 770 xdg/korvelin|no|private
folder above of the player's private group|xdg|chmod 2775 xdg|no|private
play folder of a group with another member|xdg|chmod 770 xdg/korvelin|yes|shared
play folder of another user's first group|xdg|chmod 770 xdg/korvelin|yes|primary
play folder of the player's group, not writable by it|xdg|true|no|shared
EOF

# The installation's own data folder is no play folder: the next
# installation would overwrite what the player's games wrote there.
cp -r "$stub/share/games/korvelin" "$work/data-before"
stub_run in-data "$stub/bin/korvelin" HOME="$work" XDG_DATA_HOME="$stub/share/games"
stub_refused in-data && grep -q "the installation's own data folder" "$work/in-data.err" ||
    fail "the data folder was taken for the play folder: $(cat "$work/in-data.status" "$work/in-data.err")"
diff -r "$work/data-before" "$stub/share/games/korvelin" >/dev/null || fail "the data folder was changed"

# A relative HOME counts for nothing, as a relative XDG_DATA_HOME does.
stub_run relative "$stub/bin/korvelin" HOME=relative
stub_refused relative || fail "a relative HOME was used: $(cat "$work/relative.err")"
[ ! -e "$work/cwd/relative" ] || fail "a relative HOME made a folder in the current one"

# Started by a relative path, without readlink, and with a CDPATH that
# holds a folder of the same name.
mkdir -p "$work/shims" "$work/cdpath/bin"
printf '#!/bin/sh\nexit 1\n' >"$work/shims/readlink"
chmod +x "$work/shims/readlink"
(cd "$stub" && env -i PATH="$work/shims:$PATH" CDPATH="$work/cdpath" HOME="$work/home-cd" \
    bin/korvelin </dev/null >"$work/cdpath.out" 2>"$work/cdpath.err")
[ "$(head -n 1 "$work/cdpath.out")" = "$work/home-cd/.local/share/korvelin" ] ||
    fail "with CDPATH set the launcher gave: $(cat "$work/cdpath.out" "$work/cdpath.err")"

# Interrupted in the middle of a copy, the launcher leaves no temporary file.
mkdir -p "$work/slow"
printf '#!/bin/sh\n/bin/cp "$@" || exit 1\ntouch "%s/copying"\nexec sleep 30\n' "$work" >"$work/slow/cp"
chmod +x "$work/slow/cp"
rm -f "$work/copying"
env -i PATH="$work/slow:$PATH" HOME="$work/home-int" setsid "$stub/bin/korvelin" </dev/null \
    >/dev/null 2>&1 &
launcher_pid=$!
for _ in $(seq 100); do
    [ -e "$work/copying" ] && break
    sleep 0.05
done
kill -TERM -- "-$launcher_pid" 2>/dev/null
wait "$launcher_pid" 2>/dev/null
[ -e "$work/copying" ] || fail "the slow copy never started"
left="$(ls -A "$work/home-int/.local/share/korvelin" | grep -v -x -F -f <(ls "$source_dir/data"))"
[ -z "$left" ] || fail "an interrupted launcher left $left"

# No character of the installation's place is read by the shell: a '$',
# a command in backquotes, quotes and blanks, in absolute install folders
# and in relative ones.
odd="odd \$(touch dollar) \`touch backquote\` 'q\"d"
for layout in absolute relative; do
    root="$work/$layout $odd"
    if [ "$layout" = absolute ]; then
        dirs=(-DCMAKE_INSTALL_LIBEXECDIR="$root/libexec" -DCMAKE_INSTALL_DATADIR="$root/share")
        game_dir="$root/libexec/korvelin"
        data_dir="$root/share/games/korvelin"
    else
        dirs=(-DCMAKE_INSTALL_LIBEXECDIR="lib $odd")
        game_dir="$root/lib $odd/korvelin"
        data_dir="$root/share/games/korvelin"
    fi
    cmake -S "$source_dir" -B "$work/$layout-build" -DKORVELIN_TESTS=OFF \
        -DKORVELIN_BENCHMARKS=OFF "${dirs[@]}" >"$work/$layout.log" 2>&1 ||
        { fail "configuring with $layout odd folders: $(tail -n 5 "$work/$layout.log")"; continue; }
    mkdir -p "$root/bin" "$data_dir"
    install -m 755 "$work/$layout-build/desktop/korvelin" "$root/bin/korvelin"
    stub_game "$game_dir/korvelin"
    cp "$source_dir"/data/* "$data_dir"/
    stub_run "odd-$layout" "$root/bin/korvelin" HOME="$work/home-odd"
    stub_started "odd-$layout" "$work/home-odd/.local/share/korvelin" ||
        fail "the $layout odd installation did not start: $(cat "$work/odd-$layout.err")"
done
cmake --install "$build" --prefix "$work/prefix $odd" >/dev/null 2>&1 || fail "cmake --install into an odd prefix"
stub_game "$work/prefix $odd/libexec/korvelin/korvelin"
stub_run odd-prefix "$work/prefix $odd/bin/korvelin" HOME="$work/home-odd"
stub_started odd-prefix "$work/home-odd/.local/share/korvelin" ||
    fail "the odd prefix did not start: $(cat "$work/odd-prefix.err")"
[ -z "$(ls "$work/cwd")" ] || fail "the shell ran a part of an installation's place: $(ls "$work/cwd")"

# ---- The launcher in a window ----------------------------------------------

for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null; then
        [ "$failures" = 0 ] || exit 1
        echo "skipped: the installation passed, but the launcher's runs need $tool"
        exit 77
    fi
done
start_xvfb "$work" || { echo "FAIL: Xvfb did not start"; exit 1; }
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
chmod -R a-w "$work/moved/share/games/korvelin"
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
chmod -R u+w "$work/moved/share/games/korvelin"
rm -rf "$work/moved/share/games/korvelin"
out="$(HOME="$home" XDG_DATA_HOME="$xdg" "$work/moved/bin/korvelin" 2>&1 </dev/null)"
status=$?
if [ "$status" != 1 ] || [[ "$out" != *"data files are missing"* ]]; then
    fail "a launcher without data gave $status: $out"
fi

passed
