#!/usr/bin/env bash
# rovanta-send-bench.exe under Wine against rovanta-standin.exe: a chat line's
# cost with a client that calls back while it handles it, and the longest
# time the program's own events wait while the client hangs for 20 s under a
# running chat scan, each beside the previous build's sends in the same run.
#
#   bench/wine_sends.sh [--smoke]   (needs build/windows, as tools/test-windows.sh makes it)
#
# --smoke runs each once, briefly, as the test command does. In a prefix whose
# server is kept (ROVANTA_WINEPREFIX, ROVANTA_WINE_KEEP=1) the server stays up.
set -eu
cd "$(dirname "$0")/.."
dir=$PWD/build/windows
for exe in rovanta-send-bench.exe rovanta-standin.exe; do
  [ -f "$dir/$exe" ] || { echo "no $dir/$exe: build build/windows first" >&2; exit 1; }
done
. tools/wine-env.sh
wine_prefix "${ROVANTA_WINEPREFIX:-$dir/wine-prefix}"
[ "${ROVANTA_WINE_KEEP:-0}" = 1 ] || trap 'wine_down >/dev/null 2>&1 || true' EXIT
wine_up || true  # a server kept up already answers "-p" with a failure
cd "$dir" && wine "$dir/rovanta-send-bench.exe" "$@" </dev/null
