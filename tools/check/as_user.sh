#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs tests once more as an ordinary user, so that none of them depends on
# root or on the folders only root's PATH names: a temporary user is made,
# given a clone of this tree (with its uncommitted changes) in a folder of
# its own, builds it and runs the tests there with Debian's PATH for users;
# the user and the folder are removed however the run ends. Needs root.
#
# Usage: tools/check/as_user.sh [CTEST ARGUMENTS...]   (default: -L e2e)
# KORVELIN_TEST_REPORT=FILE keeps the run's JUnit report in FILE;
# KORVELIN_JOBS=N builds and tests N at a time (default: all processors).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
jobs="${KORVELIN_JOBS:-$(nproc)}"
# Debian's PATH for users (/etc/profile, /etc/login.defs): no /usr/sbin.
user_path=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games
if [ $# -eq 0 ]; then set -- -L e2e; fi

if [ "$(id -u)" != 0 ]; then
    echo "as_user: run as root (it makes a temporary user)" >&2
    exit 1
fi
# Root's own tools, whatever PATH this was started with.
PATH="$PATH:/usr/sbin:/sbin"
if ! git -C "$root" rev-parse HEAD >/dev/null 2>&1; then
    echo "as_user: $root is not a git checkout" >&2
    exit 1
fi

name="korvelin-test-$(od -An -N4 -tx4 /dev/urandom | tr -d ' ')"
work="$(mktemp -d)"
made=""
finish() {
    # The user's processes first, then the user, then its files.
    if [ -n "$made" ]; then
        local pids
        pids="$(ps -o pid= -u "$name" 2>/dev/null || true)"
        [ -z "$pids" ] || kill -KILL $pids 2>/dev/null || true
        userdel "$name" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

home="$work/home"
tree="$work/tree"
mkdir -p "$home"
# A clone, so that the tests that clone the tree find a repository the user
# owns; then the tree's changes over it, as the suite tests them.
git clone --quiet --no-hardlinks "$root" "$tree"
(cd "$root" && git ls-files -z --modified --others --exclude-standard) |
    (cd "$root" && tar --null --files-from=- --ignore-failed-read -cf - 2>/dev/null) |
    tar -C "$tree" -xf -
(cd "$root" && git ls-files -z --deleted) | (cd "$tree" && xargs -0 -r rm -f --)

useradd --home-dir "$home" --no-create-home --user-group --shell /bin/bash "$name"
made=yes
chown -R "$name:$name" "$home" "$tree"
chmod 755 "$work"

echo "as_user: $name builds $tree and runs ctest $* with PATH=$user_path"
status=0
runuser -u "$name" -- env -i HOME="$home" USER="$name" LOGNAME="$name" PATH="$user_path" \
    LANG=C.UTF-8 SHELL=/bin/bash CMAKE_BUILD_PARALLEL_LEVEL="$jobs" \
    bash -c 'set -euo pipefail
        cmake -S "$1" -B "$1/build" -G Ninja -DKORVELIN_TESTS=ON -DKORVELIN_BENCHMARKS=OFF \
            -DKORVELIN_WERROR=ON >/dev/null
        cmake --build "$1/build"
        cd "$1/build"
        jobs="$2"
        shift 2
        ctest --output-on-failure -j "$jobs" --output-junit "$PWD/as-user.xml" \
            --test-output-size-passed 1048576 "$@"' \
    - "$tree" "$jobs" "$@" || status=$?
if [ -n "${KORVELIN_TEST_REPORT:-}" ] && [ -f "$tree/build/as-user.xml" ]; then
    cp "$tree/build/as-user.xml" "$KORVELIN_TEST_REPORT"
fi
exit "$status"
