#!/usr/bin/env bash
# Installs what is missing, builds Rovanta and starts it. Until the desktop
# program is built, it runs the demonstration script in the simulator.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/common.sh
bash tools/deps.sh "${BUILD_PACKAGES[@]}"
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROVANTA_TESTS=OFF -DROVANTA_BENCH=OFF >/dev/null
cmake --build build/run -j "$JOBS"
if [ -x build/run/rovanta ]; then
  exec build/run/rovanta "$@"
fi
exec build/run/rovanta-sim examples/demo.scn
