#!/usr/bin/env bash
# Installs the Debian packages Dalvira needs. scripts/deps.sh installs what building and running
# need; scripts/deps.sh --test adds what the tests, the benchmarks, the fuzzer and the
# end-to-end runs use. Skips apt entirely when everything is already there, so repeated runs are
# quick and need no network.
set -euo pipefail

# Building and running: a compiler, CMake, Qt's widgets with the X platform plug-in, Qt SVG
# (figures saved as vector drawings), the picture plug-ins (TIFF among them), Boost.Math
# (header-only, the core's distributions) and a font, since a bare system may have none.
packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev libgl-dev qt6-qpa-plugins qt6-svg-dev qt6-image-formats-plugins
    libboost-math-dev
    fonts-dejavu-core
)
# Testing: GoogleTest and Google Benchmark; clang with its sanitizer and fuzzer runtimes; lld,
# which links the test programs quicker; valgrind; a real X server with a window manager, input
# and clipboard tools; PDF and picture tools for printed pages and screenshots; the desktop-entry
# and AppStream validators; GNU time, which bench/startup.sh reads peak memory from; and
# clang-format for the layout check.
test_packages=(
    libgtest-dev libbenchmark-dev clang libclang-rt-dev lld clang-format valgrind
    xvfb xauth openbox xdotool x11-utils xclip poppler-utils imagemagick
    desktop-file-utils appstream time
)

case "${1:-}" in
    "") ;;
    --test) packages+=("${test_packages[@]}") ;;
    *) echo "usage: $0 [--test]" >&2; exit 2 ;;
esac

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
