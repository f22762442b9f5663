#!/bin/sh
# Takes docs/screenshot.png: rovanta and the stand-in client's window on a
# virtual X server (Xvfb, no window manager). rovanta grabs the screen itself
# once its greeting is over and quits.
#   tools/screenshot.sh [BUILD_DIR]      (default: build)
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
if [ ! -x "$build/rovanta" ]; then
  echo "screenshot.sh: build rovanta first: cmake --build $build --target rovanta" >&2
  exit 1
fi
command -v xvfb-run >/dev/null || { echo "screenshot.sh: needs xvfb-run (apt-get install xvfb xauth)" >&2; exit 1; }
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
mkdir -p docs
XDG_RUNTIME_DIR=$runtime QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1100x740x24 -nolisten tcp" \
  "$build/rovanta" --screenshot docs/screenshot.png
echo "screenshot.sh: wrote docs/screenshot.png"
