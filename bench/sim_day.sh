#!/bin/sh
# Times rovanta-sim on one simulated day with all four idle modes and the
# answering machine on (86 400 s of its 9 ms poll: 9.6 million polls), and
# gives its peak memory. Best of three runs.
#
#   bench/sim_day.sh [ROVANTA_SIM]     (default: build/test/rovanta-sim, else build/rovanta-sim)
set -eu
here=$(dirname "$0")
sim=${1:-}
if [ -z "$sim" ]; then
  sim=$here/../build/test/rovanta-sim
  [ -x "$sim" ] || sim=$here/../build/rovanta-sim
fi
[ -x "$sim" ] || { echo "no rovanta-sim at $sim: build it first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 1; }

log=$(mktemp)
trap 'rm -f "$log"' EXIT
best= peak=
for run in 1 2 3; do
  /usr/bin/time -v "$sim" "$here/sim_day.scn" >/dev/null 2>"$log"
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$log" |
         awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$log")
  if [ -z "$best" ] || awk "BEGIN { exit !($wall < $best) }"; then best=$wall; fi
  if [ -z "$peak" ] || [ "$rss" -gt "$peak" ]; then peak=$rss; fi
done
echo "rovanta-sim, one simulated day (9.6 million polls): ${best} s wall (best of 3), peak memory ${peak} KB"
