#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# tools/setup.sh with stand-ins for dpkg-query, apt-get and sudo, so that
# nothing is installed: an ordinary user without sudo is told in one line
# what to run as root and the script ends with 1; with sudo, and as root,
# exactly the missing packages are installed; with nothing missing nothing
# is done. Arguments: korvelin-sim, the source folder (the rest unused).
source "$2/tests/e2e/harness.sh"
chmod 755 "$work"

# The stand-ins, and only the tools the script needs besides them: no sudo
# unless the case puts one in.
mkdir -p "$work/bin" "$work/sudo-bin"
for tool in grep id; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
# Every package is installed when FAKE_INSTALLED says so, none otherwise.
[ -n "${FAKE_INSTALLED:-}" ] && printf 'install ok installed'
exit 0
STUB
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $* as $(id -u)" >>"$FAKE_LOG"
STUB
cat >"$work/sudo-bin/sudo" <<'STUB'
#!/bin/sh
echo "sudo" >>"$FAKE_LOG"
exec "$@"
STUB
chmod 755 "$work/bin"/* "$work/sudo-bin/sudo"

# An ordinary user: root runs the script as nobody, anyone else as itself.
as_user=()
if [ "$(id -u)" = 0 ]; then
    as_user=("$(command -v setpriv)" --reuid=65534 --regid=65534 --clear-groups)
fi
play="g++ cmake ninja-build pkg-config libsdl2-dev"
web="cmake ninja-build python3 emscripten"

# NAME;who;PATH;installed;arguments;status;what apt-get was asked
while IFS=';' read -r name who path installed args status asked; do
    log="$work/$name.log"
    : >"$log"
    chmod 666 "$log"
    runner=()
    if [ "$who" = user ]; then runner=("${as_user[@]}"); fi
    if [ "$who" = root ] && [ "$(id -u)" != 0 ]; then continue; fi
    read -r -a argv <<<"$args"
    (cd "$work" && env -i PATH="$path" FAKE_LOG="$log" FAKE_INSTALLED="$installed" HOME="$work" \
        "${runner[@]}" /bin/bash "$source_dir/tools/setup.sh" "${argv[@]}" \
        >"$work/$name.out" 2>"$work/$name.err" </dev/null)
    got=$?
    [ "$got" = "$status" ] || fail "$name: status $got, not $status: $(cat "$work/$name.err")"
    # The apt-get calls, with the user's id left out.
    calls="$(sed 's/ as [0-9]*$//' "$log" | tr '\n' '|')"
    [ "$calls" = "$asked" ] || fail "$name: apt-get was asked: $calls, not: $asked"
done <<EOF2
no sudo;user;$work/bin;;--play;1;
no sudo, nothing missing;user;$work/bin;yes;--play;0;
sudo;user;$work/sudo-bin:$work/bin;;--play;0;sudo|apt-get update -qq|sudo|apt-get install -y -qq $play|
root;root;$work/bin;;--play;0;apt-get update -qq|apt-get install -y -qq $play|
web, sudo;user;$work/sudo-bin:$work/bin;;--web;0;sudo|apt-get update -qq|sudo|apt-get install -y -qq $web|
web, no sudo;user;$work/bin;;--web;1;
EOF2

# Without sudo: one line that names the packages and the command for root.
err="$(cat "$work/no sudo.err")"
[ "$(wc -l <"$work/no sudo.err")" = 1 ] || fail "without sudo it said: $err"
[[ "$err" == *"as root, run: apt-get install $play" ]] || fail "without sudo it said: $err"
[ ! -s "$work/no sudo.out" ] || fail "without sudo it printed: $(cat "$work/no sudo.out")"
[ ! -s "$work/no sudo, nothing missing.err" ] || fail "with nothing missing it said: $(cat "$work/no sudo, nothing missing.err")"

# The whole set, web packages included, in the same one line.
(cd "$work" && env -i PATH="$work/bin" FAKE_LOG="$work/all.log" HOME="$work" "${as_user[@]}" \
    /bin/bash "$source_dir/tools/setup.sh" >/dev/null 2>"$work/all.err" </dev/null)
got=$?
[ "$got" = 1 ] && [ "$(wc -l <"$work/all.err")" = 1 ] && grep -q "apt-get install g++ .* emscripten chromium" "$work/all.err" ||
    fail "the whole set without sudo gave $got: $(cat "$work/all.err")"

passed
