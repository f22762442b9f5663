#!/usr/bin/env bash
# rovanta.exe under Wine, waiting with message idle and the answering machine
# on beside rovanta-standin.exe, side by side with a bare C loop that wakes
# every 9 ms, in the same run: the share of one core that rovanta.exe and
# wineserver take, and how often rovanta.exe wakes.
#
#   bench/wine_idle.sh [SECONDS] [OTHER]   (needs build/windows, as tools/test-windows.sh makes it)
#
# OTHER, a folder with another build's rovanta.exe and rovanta-menu.exe, is
# measured next in the same run, against the same stand-in and server, and
# the two are given side by side.
#
# In a prefix whose server is kept (ROVANTA_WINEPREFIX, ROVANTA_WINE_KEEP=1, as
# in the test command's brief run) the server stays up and the script ends the
# programs it started.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
dir=$PWD/build/windows
other=${2:-}
for exe in rovanta.exe rovanta-standin.exe rovanta-menu.exe; do
  [ -f "$dir/$exe" ] || { echo "no $dir/$exe: build build/windows first" >&2; exit 1; }
done
if [ -n "$other" ]; then
  other=$(cd "$other" && pwd)
  for exe in rovanta.exe rovanta-menu.exe; do
    [ -f "$other/$exe" ] || { echo "no $other/$exe" >&2; exit 1; }
  done
fi
. tools/wine-env.sh
wine_prefix "${ROVANTA_WINEPREFIX:-$dir/wine-prefix}"
tmp=$(mktemp -d)
keep=${ROVANTA_WINE_KEEP:-0}
cleanup() {
  kill $bare 2>/dev/null || true
  if [ "$keep" = 1 ]; then
    for pid in $program $standin; do kill "$pid" 2>/dev/null || true; done
  else
    wine_down >/dev/null 2>&1 || true
  fi
  rm -rf "$tmp"
}
bare= program= standin=
trap cleanup EXIT
wine_up || true  # a server kept up already answers "-p" with a failure
cat >"$tmp/bare.c" <<'C'
#include <poll.h>
int main(void) { for (;;) poll(0, 0, 9); }
C
cc -O2 -o "$tmp/bare" "$tmp/bare.c"

ns() { cat /proc/"$1"/task/*/schedstat | awk '{ s += $1 } END { printf "%d\n", s }'; }
switches() { cat /proc/"$1"/task/*/status | awk '/ctxt_switches/ { s += $2 } END { print s }'; }
# The wineserver of this prefix works in a folder named after the prefix's
# device and inode.
find_server() {
  local want pid
  want=$(printf 'server-%x-%x' $(stat -c '%d %i' "$WINEPREFIX"))
  for pid in $(pgrep -f wineserver); do
    case "$(readlink /proc/"$pid"/cwd 2>/dev/null)" in */"$want") echo "$pid" ;; esac
  done | head -1
}

(cd "$dir" && wine "$dir/rovanta-standin.exe" </dev/null >/dev/null 2>&1 &)
sleep 3
standin=$(pgrep -f "$dir/rovanta-standin\\.exe" | head -1)
# What wineserver does for Wine's own processes and the stand-in alone.
server=$(find_server)
[ -n "$server" ] || { echo "no wineserver for $WINEPREFIX" >&2; exit 1; }
q0=$(date +%s.%N); r0=$(ns $server)
sleep "$seconds"
q1=$(date +%s.%N); r1=$(ns $server)
"$tmp/bare" &
bare=$!

# One program's minute: started, told to wait with message idle and the
# answering machine on, measured, and ended.
measure() {
  local at=$1 t0 t1 p0 p1 s0 s1 b0 b1 w0 w1
  (cd "$at" && wine "$at/rovanta.exe" </dev/null >/dev/null 2>&1 &)
  (cd "$at" && wine "$at/rovanta-menu.exe" messageidleon imansweron </dev/null)
  sleep 8  # the first idle block's pauses
  program=$(pgrep -f "$at/rovanta\\.exe" | head -1)
  [ -n "$program" ] || { echo "$at/rovanta.exe is not running" >&2; exit 1; }
  t0=$(date +%s.%N); p0=$(ns $program); s0=$(ns $server); b0=$(ns $bare); w0=$(switches $program)
  sleep "$seconds"
  t1=$(date +%s.%N); p1=$(ns $program); s1=$(ns $server); b1=$(ns $bare); w1=$(switches $program)
  awk -v t="$(echo "$t1 - $t0" | bc)" -v p="$((p1 - p0))" -v s="$((s1 - s0))" -v b="$((b1 - b0))" \
      -v w="$((w1 - w0))" -v q="$(echo "$q1 - $q0" | bc)" -v r="$((r1 - r0))" -v at="$at" 'BEGIN {
    printf "%s over %.1f s: rovanta.exe %.3f %% of a core and wineserver %.3f %% (%.3f %% over %.1f s before rovanta.exe started), rovanta.exe %.2f context switches a second; bare 9 ms loop %.3f %%\n",
           at, t, 100 * p / 1e9 / t, 100 * s / 1e9 / t, 100 * r / 1e9 / q, q, w / t, 100 * b / 1e9 / t
    printf "%.6f\n", 100 * p / 1e9 / t > "/dev/stderr" }' 2>"$tmp/share.$2"
  kill "$program" 2>/dev/null || true
  while kill -0 "$program" 2>/dev/null; do sleep 0.2; done
  program=
}
measure "$dir" this
if [ -n "$other" ]; then
  measure "$other" other
  awk -v a="$(cat "$tmp/share.this")" -v b="$(cat "$tmp/share.other")" 'BEGIN {
    if (b > 0) printf "rovanta.exe: this build %.2f times the other\n", a / b }'
fi
