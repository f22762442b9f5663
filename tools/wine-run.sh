#!/usr/bin/env bash
# Runs one Windows program under Wine, headless, in the build's private prefix
# (ROVANTA_WINEPREFIX, default: a "wine-prefix" folder beside the program), and
# passes on its exit status. The server stays up when ROVANTA_WINE_KEEP=1
# (tools/test-windows.sh ends it itself).
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/wine-env.sh"
program="$1"; shift
wine_prefix "${ROVANTA_WINEPREFIX:-$(dirname "$program")/wine-prefix}" || {
  echo "wine-run: cannot make the Wine prefix" >&2; exit 1; }
[ "${ROVANTA_WINE_KEEP:-0}" = 1 ] || trap wine_down EXIT
wine_up
cd "$(dirname "$program")"
timeout "${ROVANTA_WINE_TIMEOUT:-240}" wine "$program" "$@" </dev/null
