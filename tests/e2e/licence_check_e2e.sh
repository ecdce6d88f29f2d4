#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# tools/check/licence.sh on copies of files of each kind: it names the ones
# without the licence line and fails; --fix adds the line in the file's
# comment form, after a "#!" line or a doctype, and a second --fix changes
# nothing; the C++ file stays as .clang-format lays it out.
# Arguments: korvelin-sim, the source folder (the rest unused).
source "$2/tests/e2e/harness.sh"
check="$source_dir/tools/check/licence.sh"
tag="SPDX-License-Identifier: GPL-3.0-or-later"

printf '#!/bin/bash\n# Says hello.\necho hello\n' >"$work/hello.sh"
chmod 755 "$work/hello.sh"
printf '#!/usr/bin/env python3\n"""A module."""\nprint(1)\n' >"$work/tool.py"
printf '// A header.\n#pragma once\n\nint answer();\n' >"$work/answer.h"
printf '<!DOCTYPE html>\n<html><body></body></html>\n' >"$work/page.html"
printf 'body { margin: 0; }\n' >"$work/page.css"
printf 'export const a = 1;\n' >"$work/module.mjs"
printf 'add_library(x x.cpp)\n' >"$work/CMakeLists.txt"
printf '// %s\n// Already said.\nint x;\n' "$tag" >"$work/done.cpp"
cp "$work/done.cpp" "$work/done.before"
files=("$work/hello.sh" "$work/tool.py" "$work/answer.h" "$work/page.html" "$work/page.css"
    "$work/module.mjs" "$work/CMakeLists.txt" "$work/done.cpp")

# The check alone: every file but the one that has the line is named.
bash "$check" "${files[@]}" 2>"$work/err"
[ $? = 1 ] || fail "the check passed files without the line"
for f in "${files[@]:0:7}"; do
    grep -qF "  $f" "$work/err" || fail "the check did not name $f"
done
grep -qF "done.cpp" "$work/err" && fail "the check named a file that has the line"

bash "$check" --fix "${files[@]}" >/dev/null || fail "--fix failed"
# FILE;line number;the line there
while IFS=';' read -r name number want; do
    got="$(sed -n "${number}p" "$work/$name")"
    [ "$got" = "$want" ] || fail "$name: line $number is '$got', not '$want'"
done <<EOF2
hello.sh;1;#!/bin/bash
hello.sh;2;# $tag
hello.sh;3;# Says hello.
tool.py;1;#!/usr/bin/env python3
tool.py;2;# $tag
answer.h;1;// $tag
answer.h;2;// A header.
page.html;1;<!DOCTYPE html>
page.html;2;<!-- $tag -->
page.css;1;/* $tag */
module.mjs;1;// $tag
CMakeLists.txt;1;# $tag
CMakeLists.txt;2;add_library(x x.cpp)
EOF2
[ -x "$work/hello.sh" ] || fail "--fix lost the script's mode"
cmp -s "$work/done.cpp" "$work/done.before" || fail "--fix changed a file that had the line"
bash "$check" "${files[@]}" 2>"$work/err" || fail "the check fails after --fix: $(cat "$work/err")"

# Idempotent: a second --fix leaves every byte.
mkdir "$work/first"
cp -p "${files[@]}" "$work/first/"
bash "$check" --fix "${files[@]}" >"$work/out"
[ ! -s "$work/out" ] || fail "a second --fix added again: $(cat "$work/out")"
for f in "${files[@]}"; do
    cmp -s "$f" "$work/first/$(basename "$f")" || fail "a second --fix changed $(basename "$f")"
done
[ -z "$(ls "$work" | grep licence-)" ] || fail "--fix left temporary files"

# The formatting check stays happy with the added line.
if command -v clang-format >/dev/null; then
    cp "$source_dir/.clang-format" "$work/"
    clang-format --dry-run -Werror "$work/answer.h" "$work/done.cpp" 2>"$work/err" ||
        fail "the added line breaks the layout: $(cat "$work/err")"
fi

passed
