#!/usr/bin/env bash
# Installs the Debian packages Dalvira needs to build, run and test. Skips apt entirely when
# everything is already there, so repeated runs are quick and need no network.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev libgl-dev qt6-qpa-plugins
    libboost-math-dev libgtest-dev libbenchmark-dev clang libclang-rt-14-dev valgrind
    xvfb xauth xdotool x11-utils xclip poppler-utils imagemagick
    desktop-file-utils appstream
    fonts-dejavu-core
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"${as_root[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
