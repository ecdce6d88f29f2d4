#!/bin/bash
# Installs what building, playing and testing Korvelin need on Debian 12,
# only the packages that are missing. Uses sudo when not run as root.
set -euo pipefail

packages=(g++ cmake ninja-build pkg-config libsdl2-dev libgtest-dev libbenchmark-dev
          python3 xvfb xauth xdotool imagemagick x11-utils
          clang libclang-rt-14-dev strace)
if [ "${1:-}" = "--play" ]; then
    packages=(g++ cmake ninja-build pkg-config libsdl2-dev)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    if [ "$(id -u)" != 0 ]; then sudo=sudo; fi
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
