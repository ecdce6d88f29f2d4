#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that every source file of the project (C++, CMake, shell, Python,
# JavaScript, HTML and CSS) says its licence near its top, in a line
#     SPDX-License-Identifier: GPL-3.0-or-later
# within its first five lines. With --fix, adds the line where it is
# missing: first in the file, after a "#!" line and after an HTML doctype,
# in the comment form of the file's language. A file that has it is left as
# it is, so --fix may run any number of times.
# Usage: licence.sh [--fix] [FILE...]   (default: every such file in git;
# named files of other kinds are passed over)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"
tag="SPDX-License-Identifier: GPL-3.0-or-later"

fix=no
if [ "${1:-}" = "--fix" ]; then
    fix=yes
    shift
fi
if [ $# -gt 0 ]; then
    files=("$@")
else
    # Every tracked file; is_source picks those that carry the line.
    mapfile -t files < <(git ls-files)
fi

# comment_of FILE: the line that says the licence in FILE's language.
comment_of() {
    case "$1" in
    *.cpp | *.h | *.js | *.js.in | *.mjs) echo "// $tag" ;;
    *.html) echo "<!-- $tag -->" ;;
    *.css) echo "/* $tag */" ;;
    *) echo "# $tag" ;;
    esac
}

# is_source FILE: true for the kinds of file that carry the line. The
# include rule's fixture is a tree that breaks the rule on purpose, line by
# line: its lines stay where they are.
is_source() {
    case "$1" in
    tests/layers/fixture/* | */tests/layers/fixture/*) return 1 ;;
    *.cpp | *.h | *.cmake | CMakeLists.txt | */CMakeLists.txt | *.sh | *.sh.in | *.py) return 0 ;;
    *.js | *.js.in | *.mjs | *.html | *.css) return 0 ;;
    *) return 1 ;;
    esac
}

lacking=()
for file in "${files[@]}"; do
    [ -f "$file" ] && is_source "$file" || continue
    if head -n 5 -- "$file" | grep -qF "$tag"; then continue; fi
    if [ "$fix" = no ]; then
        lacking+=("$file")
        continue
    fi
    line="$(comment_of "$file")"
    first="$(head -n 1 -- "$file")"
    # The line goes after a "#!" line or a doctype, first otherwise.
    case "$first" in
    '#!'* | '<!DOCTYPE'* | '<!doctype'*) after=1 ;;
    *) after=0 ;;
    esac
    temporary="$(mktemp "$file.licence-XXXXXX")"
    {
        head -n "$after" -- "$file"
        printf '%s\n' "$line"
        tail -n "+$((after + 1))" -- "$file"
    } >"$temporary"
    chmod --reference="$file" "$temporary"
    mv -- "$temporary" "$file"
    echo "licence: added to $file"
done

if [ ${#lacking[@]} -gt 0 ]; then
    printf 'licence: no "%s" near the top of:\n' "$tag" >&2
    printf '  %s\n' "${lacking[@]}" >&2
    echo "licence: tools/check/licence.sh --fix adds it" >&2
    exit 1
fi
