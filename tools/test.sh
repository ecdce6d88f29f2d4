#!/bin/bash
# Sets up a fresh Debian 12 machine and runs the whole test suite: the
# normal build, then the tests again under the address and undefined-behaviour
# sanitizers, then the SDL backend's tests under the thread sanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"

bash "$root/tools/setup.sh"

echo "== build and test"
cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
cmake --build "$root/build"
(cd "$root/build" && ctest --output-on-failure -j "$jobs")

echo "== address and undefined-behaviour sanitizers"
cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DKORVELIN_SANITIZE=address,undefined -DKORVELIN_BENCHMARKS=OFF >/dev/null
cmake --build "$root/build-asan"
(cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j "$jobs" -LE sdl)

echo "== thread sanitizer, SDL backend"
cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DKORVELIN_SANITIZE=thread -DKORVELIN_BENCHMARKS=OFF >/dev/null
cmake --build "$root/build-tsan"
(cd "$root/build-tsan" && ctest --output-on-failure -j "$jobs" -L sdl)
