#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building, playing and testing Korvelin need on Debian 12,
# only the packages that are missing. Uses sudo when not run as root; an
# ordinary user without sudo is told in one line what to install as root,
# and the script ends with status 1.
set -euo pipefail

packages=(g++ cmake ninja-build pkg-config libsdl2-dev libgtest-dev libbenchmark-dev
          libboost-dev zlib1g-dev libssl-dev python3-websockets haproxy
          python3 xvfb xauth xdotool imagemagick x11-utils
          clang clang-format libclang-rt-14-dev strace
          dpkg-dev debhelper file lintian appstream desktop-file-utils systemd)
if [ "${1:-}" = "--play" ]; then
    packages=(g++ cmake ninja-build pkg-config libsdl2-dev)
fi
# The room program and its server alone (tools/serve.sh).
if [ "${1:-}" = "--rooms" ]; then
    packages=(g++ cmake ninja-build pkg-config libsdl2-dev libboost-dev zlib1g-dev libssl-dev)
fi
# The web build alone (tools/build_web.sh), which cannot go without
# emscripten.
if [ "${1:-}" = "--web" ]; then
    packages=(cmake ninja-build python3 emscripten)
fi
# The web build and its browser test: emscripten, Debian's chromium, and node
# with npm for playwright-core. A node from elsewhere (NodeSource) brings its
# own npm, which Debian's npm package would conflict with.
web_packages=()
if [ -z "${1:-}" ]; then
    web_packages=(emscripten chromium)
    command -v node >/dev/null || web_packages+=(nodejs)
    command -v npm >/dev/null || web_packages+=(npm)
fi

# missing_of PACKAGE...: the ones that are not installed, one a line.
missing_of() {
    local p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            echo "$p"
        fi
    done
}
mapfile -t missing < <(missing_of "${packages[@]}")
mapfile -t web_missing < <(missing_of "${web_packages[@]}")

# How this user installs: as root itself, through sudo, or not at all.
sudo=""
can_install=yes
if [ "$(id -u)" != 0 ]; then
    if command -v sudo >/dev/null; then
        sudo=sudo
    else
        can_install=no
    fi
fi

if [ ${#missing[@]} -gt 0 ]; then
    if [ "$can_install" = no ]; then
        all=("${missing[@]}" "${web_missing[@]}")
        echo "setup: Korvelin needs packages that are not installed; as root, run: apt-get install ${all[*]}" >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

# Installed on their own, so that a machine where they cannot be had still
# builds and tests everything else; tools/test.sh then says the web test was
# skipped.
if [ ${#web_missing[@]} -gt 0 ]; then
    if [ "$can_install" = no ]; then
        echo "WARNING: the web build cannot be tested; as root, run: apt-get install ${web_missing[*]}" >&2
    else
        echo "Installing: ${web_missing[*]}"
        $sudo apt-get update -qq
        if ! DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${web_missing[@]}"; then
            echo "WARNING: could not install ${web_missing[*]}: the web build cannot be tested" >&2
        fi
    fi
fi
