#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up a fresh Debian 12 machine and runs the whole test suite: the
# layout of the code, the normal build, the plain CMake build with the
# default generator, the web build in a real browser, the end-to-end tests
# once more as an ordinary user (when run as root), then the tests again
# under the address and undefined-behaviour sanitizers, then the SDL
# backend's and the rooms' server's tests under the thread sanitizer, then
# a short fuzzing of every reader of outside data (clang and libFuzzer).
#
# A failed step does not stop the others (but for the set-up, which all of
# them need); the last lines tell each step's outcome and every test or
# part that did not run, with its reason, and the status is 1 when any step
# failed. KORVELIN_JOBS=N builds and tests N at a time (default: all
# processors).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${KORVELIN_JOBS:-$(nproc)}"
if [ -n "${KORVELIN_JOBS:-}" ]; then export CMAKE_BUILD_PARALLEL_LEVEL="$jobs"; fi

# Each step's name, status, output and ctest reports, for the summary.
records="$(mktemp -d)"
summary_done=""
summary() {
    [ -z "$summary_done" ] || return 0
    summary_done=yes
    python3 "$root/tools/check/suite_summary.py" "$records"
}
finish() {
    local status=$?
    summary || status=1
    rm -rf "$records"
    exit "$status"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

steps=0
report=""
status=0
# step NAME COMMAND...: runs the command in a subshell that stops at its
# first failure, its status left in $status; the suite goes on with the next
# step either way. (Called as a condition, or with ||, the subshell would
# not stop at a failure: bash ignores -e there.)
step() {
    local name="$1"
    shift
    steps=$((steps + 1))
    local id
    id="$records/$(printf '%02d' "$steps")"
    echo "$name" >"$id.name"
    report="$id.xml"
    echo "== $name"
    set +e
    (set -e; "$@") 2>&1 | tee "$id.log"
    status=${PIPESTATUS[0]}
    set -e
    echo "$status" >"$id.status"
}

# run_ctest FOLDER ARGUMENTS...: ctest in the build folder, its JUnit report
# kept for the summary, with the whole output of the tests that passed (the
# parts they skipped are told at their end).
run_ctest() {
    local folder="$1"
    shift
    (cd "$folder" && ctest --output-on-failure -j "$jobs" --output-junit "$report" \
        --test-output-size-passed 1048576 "$@")
}

build_and_test() {
    # Tests and benchmarks are asked for by name: tools/play.sh builds in
    # the same folder without them. This build keeps the warnings at zero:
    # any warning fails it. A build folder made before keeps the generator
    # it was made with.
    local generator=(-G Ninja)
    if [ -f "$root/build/CMakeCache.txt" ]; then generator=(); fi
    cmake -S "$root" -B "$root/build" "${generator[@]}" -DKORVELIN_TESTS=ON -DKORVELIN_BENCHMARKS=ON \
        -DKORVELIN_WERROR=ON >/dev/null
    cmake --build "$root/build" --parallel "$jobs"
    run_ctest "$root/build"
}

plain_build() {
    # cmake -S . -B build && cmake --build build as a newcomer or Debian's
    # helpers run it: whatever generator CMake takes by default (Unix
    # Makefiles), no options but the tests. The end-to-end tests ran on the
    # normal build; the generator changes how the same sources are built.
    env -u CMAKE_GENERATOR cmake -S "$root" -B "$root/build-plain" -DKORVELIN_TESTS=ON \
        -DKORVELIN_BENCHMARKS=OFF -DKORVELIN_WERROR=ON >/dev/null
    cmake --build "$root/build-plain" --parallel "$jobs"
    run_ctest "$root/build-plain" -LE e2e
}

web_and_browser() {
    if command -v emcmake >/dev/null && command -v chromium >/dev/null && command -v npm >/dev/null; then
        bash "$root/tests/web/run.sh" "$root/build/korvelin-sim"
    else
        echo "SKIPPED: the web build and its browser test (emscripten, chromium or npm could not be installed)"
    fi
}

as_ordinary_user() {
    KORVELIN_TEST_REPORT="$report" KORVELIN_JOBS="$jobs" bash "$root/tools/check/as_user.sh" -L e2e
}

sanitizers() {
    cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DKORVELIN_SANITIZE=address,undefined -DKORVELIN_BENCHMARKS=OFF >/dev/null
    cmake --build "$root/build-asan"
    # The Debian package is built with Debian's flags, not the sanitizers':
    # it is tested once, in the normal build.
    ASAN_OPTIONS=detect_leaks=0 run_ctest "$root/build-asan" -LE 'sdl|package'
}

thread_sanitizer() {
    cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DKORVELIN_SANITIZE=thread -DKORVELIN_BENCHMARKS=OFF >/dev/null
    cmake --build "$root/build-tsan"
    TSAN_OPTIONS="suppressions=$root/tools/check/tsan.supp ${TSAN_OPTIONS:-}" \
        run_ctest "$root/build-tsan" -L 'sdl|server'
}

fuzzing() {
    cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
        -DKORVELIN_FUZZ=ON -DKORVELIN_SDL=OFF -DKORVELIN_TESTS=OFF -DKORVELIN_BENCHMARKS=OFF >/dev/null
    cmake --build "$root/build-fuzz" --target fuzz
    run_ctest "$root/build-fuzz" -L fuzz
}

# Everything else needs what the set-up installs.
step "set-up" bash "$root/tools/setup.sh"
[ "$status" = 0 ] || exit 1
# The layout of every C++ file (.clang-format); tools/check/format.sh --fix
# lays them out.
step "formatting" bash "$root/tools/check/format.sh"
# Every source file says its licence near its top (tools/check/licence.sh;
# --fix adds the line).
step "licence lines" bash "$root/tools/check/licence.sh"
step "build and test" build_and_test
step "plain CMake build (Unix Makefiles) and its tests" plain_build
step "web build and browser test" web_and_browser
# Run as root, every end-to-end test again as a user without root's rights
# or PATH.
if [ "$(id -u)" = 0 ]; then
    step "end-to-end tests as an ordinary user" as_ordinary_user
fi
step "address and undefined-behaviour sanitizers" sanitizers
step "thread sanitizer, SDL backend and the rooms' server" thread_sanitizer
step "fuzzing of the data-file readers, 20 s a reader" fuzzing
