#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up a fresh Debian 12 machine and runs the whole test suite: the
# layout of the code, the normal build, the web build in a real browser,
# then the tests again under
# the address and undefined-behaviour sanitizers, then the SDL backend's
# tests under the thread sanitizer, then a short fuzzing of every reader of
# outside data (clang and libFuzzer).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"

bash "$root/tools/setup.sh"

echo "== formatting"
# The layout of every C++ file (.clang-format); tools/check/format.sh --fix
# lays them out.
bash "$root/tools/check/format.sh"

echo "== licence lines"
# Every source file says its licence near its top (tools/check/licence.sh;
# --fix adds the line).
bash "$root/tools/check/licence.sh"

echo "== build and test"
# Tests and benchmarks are asked for by name: tools/play.sh builds in the
# same folder without them. This build keeps the warnings at zero: any
# warning fails it.
cmake -S "$root" -B "$root/build" -G Ninja -DKORVELIN_TESTS=ON -DKORVELIN_BENCHMARKS=ON \
    -DKORVELIN_WERROR=ON >/dev/null
cmake --build "$root/build"
(cd "$root/build" && ctest --output-on-failure -j "$jobs")

echo "== web build and browser test"
if command -v emcmake >/dev/null && command -v chromium >/dev/null && command -v npm >/dev/null; then
    bash "$root/tests/web/run.sh" "$root/build/korvelin-sim"
else
    echo "SKIPPED: the web build and its browser test (emscripten, chromium or npm could not be installed)" >&2
fi

echo "== address and undefined-behaviour sanitizers"
cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DKORVELIN_SANITIZE=address,undefined -DKORVELIN_BENCHMARKS=OFF >/dev/null
cmake --build "$root/build-asan"
# The Debian package is built with Debian's flags, not the sanitizers': it
# is tested once, in the normal build.
(cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j "$jobs" -LE 'sdl|package')

echo "== thread sanitizer, SDL backend"
cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DKORVELIN_SANITIZE=thread -DKORVELIN_BENCHMARKS=OFF >/dev/null
cmake --build "$root/build-tsan"
(cd "$root/build-tsan" && ctest --output-on-failure -j "$jobs" -L sdl)

echo "== fuzzing of the data-file readers, 20 s a reader"
cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
    -DKORVELIN_FUZZ=ON -DKORVELIN_SDL=OFF -DKORVELIN_TESTS=OFF -DKORVELIN_BENCHMARKS=OFF >/dev/null
cmake --build "$root/build-fuzz" --target fuzz
(cd "$root/build-fuzz" && ctest --output-on-failure -j "$jobs" -L fuzz)
