#!/usr/bin/env bash
# Installs what is missing, builds Rovanta twice (plain, and with the address
# and undefined-behaviour sanitizers) and runs every test in both builds, then
# runs each fuzz target briefly and the Windows build's tests under Wine
# (ROVANTA_SKIP_WINE=1 skips those on a developer's machine, never under CI),
# and last makes the release packages and tries them (tools/test-package.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/common.sh
bash tools/deps.sh "${BUILD_PACKAGES[@]}" "${X_PACKAGES[@]}" clang libclang-rt-14-dev

export QT_QPA_PLATFORM=offscreen
run_suite() {  # build-dir, cmake options...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
  ctest --test-dir "$dir" -j "$JOBS" --output-on-failure --timeout 600
}

echo "== plain build"
run_suite build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROVANTA_QT=ON
echo "== sanitizer build (address, undefined)"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite build/asan -DCMAKE_BUILD_TYPE=Debug -DROVANTA_QT=ON -DROVANTA_SANITIZE=ON -DROVANTA_BENCH=OFF
echo "== fuzz targets, ${ROVANTA_FUZZ_SECONDS:-10} s each (clang, libFuzzer)"
CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROVANTA_FUZZ=ON \
  -DROVANTA_TESTS=OFF -DROVANTA_BENCH=OFF -DROVANTA_QT=OFF \
  -DROVANTA_FUZZ_SECONDS="${ROVANTA_FUZZ_SECONDS:-10}" >/dev/null
cmake --build build/fuzz -j "$JOBS"
ctest --test-dir build/fuzz -L fuzz -j "$JOBS" --output-on-failure
echo "== Windows build (mingw-w64) under Wine"
bash tools/test-windows.sh
echo "== the release packages, installed and run"
bash tools/test-package.sh
echo "all test suites passed"
