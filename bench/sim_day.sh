#!/bin/sh
# Times rovanta-sim on one simulated day with all four idle modes and the
# answering machine on (86 400 s on its 9 ms poll grid), and gives its peak
# memory. Best of three runs. With a second simulator (a build of an earlier
# commit, in a build folder of its own), both run in turns in the same run and
# the ratio of their times is given.
#
#   bench/sim_day.sh [ROVANTA_SIM [EARLIER_ROVANTA_SIM]]
#                    (default: build/test/rovanta-sim, else build/rovanta-sim)
set -eu
here=$(dirname "$0")
sim=${1:-}
earlier=${2:-}
if [ -z "$sim" ]; then
  sim=$here/../build/test/rovanta-sim
  [ -x "$sim" ] || sim=$here/../build/rovanta-sim
fi
[ -x "$sim" ] || { echo "no rovanta-sim at $sim: build it first" >&2; exit 1; }
[ -z "$earlier" ] || [ -x "$earlier" ] || { echo "no rovanta-sim at $earlier" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 1; }

log=$(mktemp)
trap 'rm -f "$log"' EXIT
# run SIM: prints "WALL RSS" of one run
run() {
  start=$(date +%s.%N)
  /usr/bin/time -v "$1" "$here/sim_day.scn" >/dev/null 2>"$log"
  wall=$(echo "$(date +%s.%N) - $start" | bc | awk '{ printf "%.3f", $1 }')
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$log")
  echo "$wall $rss"
}
best= peak= best_earlier=
for turn in 1 2 3; do
  out=$(run "$sim")  # a script it refuses ends this one
  set -- $out
  if [ -z "$best" ] || awk "BEGIN { exit !($1 < $best) }"; then best=$1; fi
  if [ -z "$peak" ] || [ "$2" -gt "$peak" ]; then peak=$2; fi
  if [ -n "$earlier" ]; then
    out=$(run "$earlier")
    set -- $out
    if [ -z "$best_earlier" ] || awk "BEGIN { exit !($1 < $best_earlier) }"; then best_earlier=$1; fi
  fi
done
echo "rovanta-sim, one simulated day: ${best} s wall (best of 3), peak memory ${peak} KB"
if [ -n "$earlier" ]; then
  awk -v a="$best_earlier" -v b="$best" 'BEGIN {
    printf "the earlier build, in turns with it: %s s wall; %.1f times faster\n", a, (b > 0 ? a / b : 0) }'
fi
