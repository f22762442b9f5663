#!/bin/sh
# Times rovanta-sim on one simulated day with all four idle modes and the
# answering machine on (86 400 s on its 9 ms poll grid), and gives its peak
# memory. With a second simulator (a build of an earlier commit, in a build
# folder of its own), both run in interleaved turns in the same run, the order
# swapped each turn, and the ratio of their CPU times is given for each turn:
# the median of those ratios holds on a busy machine, where a best against a
# best depends on which build met the quiet moment.
#
#   bench/sim_day.sh [ROVANTA_SIM [EARLIER_ROVANTA_SIM]]
#                    (default: build/test/rovanta-sim, else build/rovanta-sim)
#
# TURNS (default 3, or 7 with an earlier build) is the number of turns.
# REPEAT (default 10 with an earlier build, else 1) is how many runs of the
# first simulator make one of its turns, so that its turn is long enough to
# time well; the earlier build runs once a turn. CPU time is perf's
# task-clock where perf works, else user and system time from /usr/bin/time
# (to 10 ms). CALLGRIND=1 also counts the instructions of one run of each
# under valgrind (slow: minutes for an old build).
set -eu
here=$(dirname "$0")
. "$here/turns.sh"
sim=${1:-}
earlier=${2:-}
if [ -z "$sim" ]; then
  sim=$here/../build/test/rovanta-sim
  [ -x "$sim" ] || sim=$here/../build/rovanta-sim
fi
need_build "$sim" rovanta-sim
[ -z "$earlier" ] || need_build "$earlier" rovanta-sim
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 1; }
if [ -n "$earlier" ]; then turns=${TURNS:-7} repeat=${REPEAT:-10}; else turns=${TURNS:-3} repeat=${REPEAT:-1}; fi
day=$here/sim_day.scn

log=$(mktemp)
trap 'rm -f "$log"' EXIT
use_perf=no
if command -v perf >/dev/null 2>&1 &&
   perf stat -x, -e task-clock -o "$log" -- true >/dev/null 2>&1 && grep -q task-clock "$log"; then
  use_perf=yes
fi

# cpu SIM TIMES: prints the CPU milliseconds of one run, out of TIMES runs in
# a row, and the wall seconds of them all; a script it refuses ends this one.
cpu() {
  runs='i=0; while [ $i -lt "$2" ]; do "$0" "$1" >/dev/null || exit 1; i=$((i + 1)); done'
  start=$(date +%s.%N)
  if [ "$use_perf" = yes ]; then
    perf stat -x, -e task-clock -o "$log" -- sh -c "$runs" "$1" "$day" "$2"
    ms=$(awk -F, '/task-clock/ { print $1 }' "$log")
  else
    /usr/bin/time -f '%U %S' -o "$log" sh -c "$runs" "$1" "$day" "$2"
    ms=$(awk '{ print ($1 + $2) * 1000 }' "$log")
  fi
  wall=$(echo "$(date +%s.%N) - $start" | bc)
  awk -v ms="$ms" -v n="$2" -v wall="$wall" 'BEGIN { printf "%.2f %.3f\n", ms / n, wall / n }'
}

# The peak memory of one run.
/usr/bin/time -v "$sim" "$day" >/dev/null 2>"$log"
peak=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$log")

# This build runs REPEAT times a turn, the earlier one once.
turn_measure() {
  if [ "$1" = this ]; then cpu "$sim" "$repeat"; else cpu "$earlier" 1; fi
}
ours= theirs= ratios= best_wall=
turn_done() {  # TURN "MS WALL" ["MS WALL"]
  set -- $2 $3
  new=$1 wall=$2 old=${3:-}
  ours="$ours $new"
  if [ -z "$best_wall" ] || awk "BEGIN { exit !($wall < $best_wall) }"; then best_wall=$wall; fi
  if [ -n "$earlier" ]; then
    theirs="$theirs $old"
    ratios="$ratios $(awk -v a="$old" -v b="$new" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')"
  fi
}
if [ -n "$earlier" ]; then turns "$turns"; else turns "$turns" solo; fi

clock=$([ "$use_perf" = yes ] && echo "task-clock" || echo "user + system time")
echo "rovanta-sim, one simulated day: $(median $ours) ms CPU a run ($clock, median of $turns turns" \
     "of $repeat; least $(least $ours)), ${best_wall} s wall at best, peak memory ${peak} KB"
if [ -n "$earlier" ]; then
  echo "the earlier build, in turns with it: $(median $theirs) ms CPU a run (least $(least $theirs))"
  echo "times faster, turn by turn:$ratios"
  awk -v m="$(median $ratios)" -v lo="$(least $ratios)" -v hi="$(most $ratios)" \
      -v a="$(least $theirs)" -v b="$(least $ours)" 'BEGIN {
    printf "%.1f times faster (median of the turns; %.1f to %.1f), %.1f least against least\n",
           m, lo, hi, (b > 0 ? a / b : 0) }'
fi
if [ "${CALLGRIND:-0}" = 1 ] && command -v valgrind >/dev/null 2>&1; then
  # instructions SIM: the instructions of one run, as callgrind counts them.
  instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" "$day" 2>&1 >/dev/null |
      sed -n 's/.*refs: *//p' | tr -d ,
  }
  a=$(instructions "$sim")
  if [ -n "$earlier" ]; then
    b=$(instructions "$earlier")
    awk -v a="$a" -v b="$b" 'BEGIN {
      printf "instructions: %.0f million against %.0f million, %.1f times fewer\n", a / 1e6, b / 1e6, b / a }'
  else
    awk -v a="$a" 'BEGIN { printf "instructions: %.0f million\n", a / 1e6 }'
  fi
fi
