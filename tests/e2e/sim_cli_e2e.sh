#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# korvelin-sim from the outside: its command line and script errors, and,
# once the whole program runs, that the same start and script give the same
# run byte for byte.
# Arguments: the korvelin-sim binary, the source directory, the real game (unused).
source "$2/tests/e2e/harness.sh"
sim="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"

# A fresh data folder: copies of the installed data files.
data_folder() {
    local folder="$work/$1"
    mkdir -p "$folder"
    cp "$source_dir"/data/* "$folder"/ 2>/dev/null || true
    echo "$folder"
}

# expect_status STATUS STDERR_PATTERN ARGS...: runs the sim in $work.
expect_status() {
    local want="$1" pattern="$2"
    shift 2
    (cd "$work" && "$sim" "$@" </dev/null >"$work/out.txt" 2>"$work/err.txt")
    local got=$?
    if [ "$got" != "$want" ]; then
        fail "korvelin-sim $* gave $got, not $want ($(cat "$work/err.txt"))"
    elif ! grep -q -- "$pattern" "$work/err.txt"; then
        fail "korvelin-sim $*: standard error lacks \"$pattern\": $(cat "$work/err.txt")"
    fi
}

# ---- The command line ----------------------------------------------------

expect_status 125 "usage:" --bogus
expect_status 125 "usage:" stray
expect_status 125 "usage:" --limit
expect_status 125 "usage:" --limit ten
expect_status 125 "usage:" --limit -5
expect_status 125 "usage:" --start "2026-02-30 12:00:00.00"
expect_status 125 "usage:" --start "2026-01-01"
expect_status 125 "usage:" --script "$work/no-such-script.txt"
expect_status 125 "usage:" --trace "$work/no-such-dir/trace.json"

# ---- A malformed script, refused before the run --------------------------

printf '# a comment\n\nkey Enter\nclick 700 10\n' >"$work/bad.txt"
expect_status 125 "line 4" --script "$work/bad.txt"
printf 'key Enter\nfrobnicate\n' >"$work/bad2.txt"
expect_status 125 "line 2" --script "$work/bad2.txt" --trace "$work/unused.json"

# ---- The whole program ---------------------------------------------------

ready="$(data_folder ready)"
printf 'expect-text Korvelin\nend\n' >"$work/ready.txt"
(cd "$ready" && "$sim" --script "$work/ready.txt" --limit 120 </dev/null >/dev/null 2>&1)
if [ $? != 123 ]; then
    if [ "$failures" != 0 ]; then exit 1; fi
    echo "skipped: program not ready"
    exit 77
fi

# A game of two computer opponents, left to run until the limit.
cat >"$work/game.txt" <<'EOF'
expect-text Korvelin
key s
type comp1
key Enter
type COMP2
key Enter
key Enter
EOF

# run NAME START: the game script in a fresh folder; outputs beside it.
run() {
    local folder
    folder="$(data_folder "$1")"
    (cd "$folder" && "$sim" --script "$work/game.txt" --start "$2" --limit 900 \
        --trace "$work/$1.trace" --record "$work/$1.record" \
        --final-shot "$work/$1.png" </dev/null >"$work/$1.out" 2>"$work/$1.err")
    echo $? >"$work/$1.status"
}

run first "2026-03-14 15:09:26.53"
run second "2026-03-14 15:09:26.53"
run other "2026-03-14 15:09:27.00"

for output in status trace record png out; do
    cmp -s "$work/first.$output" "$work/second.$output" ||
        fail "two runs of the same start and script differ in their $output"
done
[ "$(cat "$work/first.status")" = 124 ] ||
    fail "the game should run until the limit, gave $(cat "$work/first.status")"
tail -n 1 "$work/first.trace" | grep -qx '{"t":900000,"ev":"exit","status":124}' ||
    fail "the trace does not end with the exit at the limit: $(tail -n 1 "$work/first.trace")"
head -n 1 "$work/first.record" | grep -qx '{"ev":"game","players":\["COMP1","COMP2"\]}' ||
    fail "the record does not open with the game: $(head -n 1 "$work/first.record")"
[ "$(head -c 8 "$work/first.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
    fail "the final shot is no PNG"
cmp -s "$work/first.record" "$work/other.record" &&
    fail "another start time gave the same game"

# Exit from the title: the program's own status, the farewell on standard output.
farewell="$(data_folder farewell)"
printf 'expect-text Korvelin\nkey e\nexpect-exit 0\n' >"$work/exit.txt"
(cd "$farewell" && "$sim" --script "$work/exit.txt" </dev/null >"$work/exit.out" 2>"$work/exit.err")
status=$?
[ "$status" = 0 ] || fail "Exit from the title gave $status: $(cat "$work/exit.err")"
grep -qx ' *Good bye \.\.\.' "$work/exit.out" ||
    fail "standard output lacks the farewell row: $(cat "$work/exit.out")"

# An output that cannot be written whole ends the run with 125 and names
# itself on standard error, whatever the run would have given: a shot, the
# final shot, the trace and standard output of the exit from the title, the
# record of a game.
printf 'expect-text Korvelin\nshot /dev/full\nkey e\nexpect-exit 0\n' >"$work/shot-full.txt"
# what|script|the option given /dev/full|standard output
while IFS='|' read -r what script option output; do
    args=(--script "$work/$script" --limit 120)
    [ -n "$option" ] && args+=("$option" /dev/full)
    (cd "$farewell" && "$sim" "${args[@]}" </dev/null >"$output" 2>"$work/full.err")
    status=$?
    [ "$status" = 125 ] || fail "$what on a full disk gave $status, not 125"
    grep -q "cannot write" "$work/full.err" ||
        fail "$what on a full disk: standard error says \"$(cat "$work/full.err")\""
done <<'EOF'
a shot|shot-full.txt||/dev/null
the final shot|exit.txt|--final-shot|/dev/null
the trace|exit.txt|--trace|/dev/null
standard output|exit.txt||/dev/full
the record|game.txt|--record|/dev/null
EOF

# An expect-exit that the program does not meet.
printf 'expect-text Korvelin\nkey e\nexpect-exit 3\n' >"$work/exit3.txt"
(cd "$farewell" && "$sim" --script "$work/exit3.txt" </dev/null >/dev/null 2>"$work/exit3.err")
status=$?
[ "$status" = 122 ] || fail "a wrong expect-exit gave $status, not 122"
grep -q "line 3" "$work/exit3.err" || fail "a wrong expect-exit does not name its line"

# Standard input answers the console's driver prompt; standard output shows
# the console's rows, the typed line after the prompt.
nofont="$(data_folder nofont)"
rm -f "$nofont/STROKE.FNT"
printf '%s\n' "$source_dir/data/" |
    (cd "$nofont" && "$sim" --script "$work/ready.txt" >"$work/nofont.out" 2>"$work/nofont.err")
status=$?
[ "$status" = 123 ] || fail "the driver prompt answered on standard input gave $status"
grep -qxF "Enter New Directory:  $source_dir/data/" "$work/nofont.out" ||
    fail "standard output lacks the answered prompt: $(cat "$work/nofont.out")"
# The status line's double line is 80 of the character, whatever the locale.
double_line="$(printf '\342\225\220%.0s' $(seq 80))"
for locale in C C.UTF-8; do
    LC_ALL=$locale grep -qxF -- "$double_line" "$work/nofont.out" ||
        fail "standard output lacks the status line's double line (LC_ALL=$locale)"
done

# A directory typed at the driver prompt, with or without its final
# separator, holds the data for the whole run: a game, no new game, and
# the title comes back on the same data until Exit.
cat >"$work/typed.txt" <<'EOF'
expect-text <S>tart  <I>nstructions  <A>bout  <E>xit
key s
expect-text Enter Names of Players :
type alice
key Enter
type comp1
key Enter
key Enter
expect-text ALICE
wait 60000
key q
expect-text Want to Quit ?
key y
expect-text ***   Hall Of Fame   ***
key f
expect-text Want A New Game ?
key n
expect-text <S>tart  <I>nstructions  <A>bout  <E>xit
key e
expect-exit 0
EOF
typed_data="$(data_folder typed-data)"
for typed in "$typed_data" "$typed_data/"; do
    empty="$(mktemp -d "$work/empty.XXXXXX")"
    printf '%s\n' "$typed" |
        (cd "$empty" && "$sim" --script "$work/typed.txt" --start "2026-05-04 10:11:12.13" \
            >"$work/typed.out" 2>"$work/typed.err")
    status=$?
    [ "$status" = 0 ] || fail "the typed directory $typed gave $status: $(cat "$work/typed.err")"
done

passed
