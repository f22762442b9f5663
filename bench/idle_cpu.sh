#!/bin/sh
# The desktop program waiting with message idle and the answering machine on,
# side by side with a bare C loop that wakes every 9 ms, in the same run: the
# share of one core each takes and how often each wakes (context switches of
# all its threads), over the same seconds.
#
#   bench/idle_cpu.sh [ROVANTA] [SECONDS] [OTHER]   (default: build/test/rovanta, 60)
#
# OTHER, another build's rovanta, runs at the same time beside it, and the two
# are given side by side.
#
# Wake-ups are counted three ways. Over the window from /proc (the threads
# alive at its two ends, so Qt's pooled threads that ended inside it drop
# out) and its main thread alone; over the window by the program itself, from
# getrusage(RUSAGE_SELF), which holds every thread's, ended ones included (a
# build that does not print it gives none); and over the program's whole life
# (start and first block included) from wait4, through GNU time, which also
# holds every thread's, for any build.
set -eu
here=$(dirname "$0")
rovanta=${1:-$here/../build/test/rovanta}
seconds=${2:-60}
other=${3:-}
for p in "$rovanta" $other; do
  [ -x "$p" ] || { echo "no rovanta at $p: build it first" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "no /usr/bin/time: run tools/deps.sh" >&2; exit 1; }
tmp=$(mktemp -d)
bare=
trap 'kill $bare 2>/dev/null || true; rm -rf "$tmp"' EXIT
cat >"$tmp/bare.c" <<'C'
#include <poll.h>
int main(void) { for (;;) poll(0, 0, 9); }
C
cc -O2 -o "$tmp/bare" "$tmp/bare.c"

# Time on a CPU in nanoseconds, and context switches, of all a process's threads.
ticks() { cat /proc/"$1"/task/*/schedstat | awk '{ s += $1 } END { printf "%.0f\n", s }'; }
switches() { cat /proc/"$1"/task/*/status | awk '/ctxt_switches/ { s += $2 } END { print s }'; }
main_switches() { awk '/ctxt_switches/ { s += $2 } END { print s }' /proc/"$1"/status; }

# Each program under GNU time, which gives what wait4 says of it once it ends.
start() {
  QT_QPA_PLATFORM=offscreen /usr/bin/time -o "$tmp/life.$2" -f '%e %w %c' \
    "$1" --measure-idle-cpu "$((seconds + 4))" >"$tmp/out.$2" 2>/dev/null &
  echo $! >"$tmp/time.$2"
}
start "$rovanta" this
[ -z "$other" ] || start "$other" other
"$tmp/bare" &
bare=$!
sleep 9  # the greeting, the switches and the first idle block
tags=this
[ -z "$other" ] || tags="this other"
for tag in $tags; do
  pid=$(pgrep -P "$(cat "$tmp/time.$tag")" | head -1)
  [ -n "$pid" ] || { echo "rovanta ($tag) is not running" >&2; exit 1; }
  echo "$pid" >"$tmp/pid.$tag"
done
sample() {  # SUFFIX: the figures of each program and the bare loop, now
  for tag in $tags; do
    pid=$(cat "$tmp/pid.$tag")
    echo "$(ticks "$pid") $(switches "$pid") $(main_switches "$pid")" >"$tmp/at$1.$tag"
  done
  echo "$(date +%s.%N) $(ticks $bare) $(switches $bare)" >"$tmp/at$1.bare"
}
sample 0
sleep "$seconds"
sample 1
status=0
for tag in $tags; do
  wait "$(cat "$tmp/time.$tag")" || { echo "rovanta ($tag) failed" >&2; cat "$tmp/out.$tag" >&2; status=1; }
  grep -q 'CPU while waiting' "$tmp/out.$tag" || { echo "rovanta ($tag) measured nothing" >&2; status=1; }
done
[ "$status" = 0 ] || exit 1
read -r t0 b0 bs0 <"$tmp/at0.bare"
read -r t1 b1 bs1 <"$tmp/at1.bare"
t=$(echo "$t1 - $t0" | bc)
awk -v t="$t" -v b="$((b1 - b0))" -v bw="$((bs1 - bs0))" 'BEGIN {
  printf "over %.1f s: bare 9 ms loop %.3f %% of a core, %.1f wake-ups a second\n", t, 100 * b / 1e9 / t, bw / t }'
for tag in $tags; do
  read -r p0 ps0 pm0 <"$tmp/at0.$tag"
  read -r p1 ps1 pm1 <"$tmp/at1.$tag"
  own=$(sed -n 's/.*all threads (ended ones included): \([0-9.]*\) a second.*/\1/p' "$tmp/out.$tag")
  read -r life w c <"$tmp/life.$tag"
  awk -v tag="$tag" -v t="$t" -v p="$((p1 - p0))" -v pw="$((ps1 - ps0))" -v pm="$((pm1 - pm0))" \
      -v own="${own:-none}" -v life="$life" -v lw="$((w + c))" 'BEGIN {
    printf "%s: rovanta %.3f %% of a core; wake-ups a second: %s over the window, all threads by getrusage; %.2f by /proc (%.2f on its main thread); %.2f over its whole life of %.1f s by wait4\n",
           tag, 100 * p / 1e9 / t, own, pw / t, pm / t, lw / life, life }'
  cat "$tmp/out.$tag"
done
