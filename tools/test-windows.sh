#!/usr/bin/env bash
# The Windows suite: installs what is missing (mingw-w64, Wine), cross-builds
# the Windows programs and their tests in build/windows, and runs them under
# Wine, headless, in a private prefix: the client operations against the Win32
# stand-in in another process, the Win32 adapters, and rovanta.exe end to end.
#
# ROVANTA_SKIP_WINE=1 skips the suite on a developer's machine; under CI (CI
# set and not "false") the suite always runs.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${ROVANTA_SKIP_WINE:-0}" = 1 ]; then
  if [ -n "${CI:-}" ] && [ "${CI}" != false ]; then
    echo "test-windows: ROVANTA_SKIP_WINE is ignored under CI"
  else
    echo "test-windows: skipped (ROVANTA_SKIP_WINE=1)"
    exit 0
  fi
fi

. tools/wine-env.sh
wine_install

dir=build/windows
cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROVANTA_QT=OFF -DROVANTA_BENCH=OFF -DROVANTA_FUZZ=OFF >/dev/null
cmake --build "$dir" -j "$(nproc 2>/dev/null || echo 2)"

export ROVANTA_WINEPREFIX="$PWD/$dir/wine-prefix" ROVANTA_WINE_KEEP=1
wine_prefix "$ROVANTA_WINEPREFIX"
wine_down  # what an interrupted run may have left on the desktop
trap wine_down EXIT
wine_up
ctest --test-dir "$dir" --output-on-failure --timeout 300
