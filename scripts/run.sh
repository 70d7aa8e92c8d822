#!/usr/bin/env bash
# Installs what Dalvira needs, builds it and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2
if [ -x build/app/dalvira ]; then exec build/app/dalvira; fi
echo "Built the analysis core; the windows are not part of this build yet."
