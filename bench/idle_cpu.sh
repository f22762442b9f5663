#!/bin/sh
# The desktop program waiting with message idle and the answering machine on,
# side by side with a bare C loop that wakes every 9 ms, in the same run: the
# share of one core each takes and how often each wakes (context switches of
# all its threads), over the same seconds.
#
#   bench/idle_cpu.sh [ROVANTA] [SECONDS]   (default: build/test/rovanta, 60)
set -eu
here=$(dirname "$0")
rovanta=${1:-$here/../build/test/rovanta}
seconds=${2:-60}
[ -x "$rovanta" ] || { echo "no rovanta at $rovanta: build it first" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'kill $bare 2>/dev/null || true; rm -rf "$tmp"' EXIT
cat >"$tmp/bare.c" <<'C'
#include <poll.h>
int main(void) { for (;;) poll(0, 0, 9); }
C
cc -O2 -o "$tmp/bare" "$tmp/bare.c"

# Time on a CPU in nanoseconds, and context switches, of all a process's threads.
ticks() { cat /proc/"$1"/task/*/schedstat | awk '{ s += $1 } END { printf "%d\n", s }'; }
switches() { cat /proc/"$1"/task/*/status | awk '/ctxt_switches/ { s += $2 } END { print s }'; }
main_switches() { awk '/ctxt_switches/ { s += $2 } END { print s }' /proc/"$1"/status; }

QT_QPA_PLATFORM=offscreen "$rovanta" --measure-idle-cpu "$((seconds + 4))" >"$tmp/out" 2>/dev/null &
program=$!
"$tmp/bare" &
bare=$!
sleep 9  # the greeting, the switches and the first idle block
t0=$(date +%s.%N); p0=$(ticks $program); b0=$(ticks $bare); ps0=$(switches $program); pm0=$(main_switches $program); bs0=$(switches $bare)
sleep "$seconds"
t1=$(date +%s.%N); p1=$(ticks $program); b1=$(ticks $bare); ps1=$(switches $program); pm1=$(main_switches $program); bs1=$(switches $bare)
wait $program || { echo "rovanta failed" >&2; cat "$tmp/out" >&2; exit 1; }
grep -q 'CPU while waiting' "$tmp/out" || { echo "rovanta measured nothing" >&2; exit 1; }
awk -v t="$(echo "$t1 - $t0" | bc)" -v hz=1000000000 -v p="$((p1 - p0))" -v b="$((b1 - b0))" \
    -v pw="$((ps1 - ps0))" -v pm="$((pm1 - pm0))" -v bw="$((bs1 - bs0))" 'BEGIN {
  printf "over %.1f s: rovanta %.3f %% of a core, %.2f wake-ups a second (%.2f on its main thread); bare 9 ms loop %.3f %%, %.1f wake-ups a second\n",
         t, 100 * p / hz / t, pw / t, pm / t, 100 * b / hz / t, bw / t }'
cat "$tmp/out"
