#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that every C++ file of the project is laid out as .clang-format
# says; with --fix, lays them out so.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"
# The include rule's fixture is a tree that breaks the rule on purpose, line
# by line: its lines stay where they are.
mapfile -t files < <(git ls-files '*.cpp' '*.h' ':!:tests/layers/fixture/*')
if [ "${1:-}" = "--fix" ]; then
    clang-format -i "${files[@]}"
else
    clang-format --dry-run -Werror "${files[@]}"
fi
