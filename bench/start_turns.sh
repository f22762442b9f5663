#!/bin/sh
# The start with a kept log (BM_StartWithLog/100000 of storage_bench: the
# file read and parsed, each entry taken into the message log) of this build
# beside another build's storage_bench, in interleaved turns in one run, the
# order swapped each turn. Each turn gives each build's median CPU time of
# REPS repetitions and their ratio; the median of the ratios holds on a busy
# machine, where a best against a best depends on which build met the quiet
# moment.
#
#   bench/start_turns.sh OTHER_STORAGE_BENCH [THIS_STORAGE_BENCH]
#                        (default: build/test/bench/storage_bench)
#
# TURNS (default 7) turns; REPS (default 5) repetitions a turn; FILTER (default
# ^BM_StartWithLog/100000$) the benchmark.
set -eu
here=$(dirname "$0")
other=${1:?usage: bench/start_turns.sh OTHER_STORAGE_BENCH [THIS_STORAGE_BENCH]}
this=${2:-$here/../build/test/bench/storage_bench}
for b in "$this" "$other"; do
  [ -x "$b" ] || { echo "no storage_bench at $b: build it first" >&2; exit 1; }
done
turns=${TURNS:-7} reps=${REPS:-5} filter=${FILTER:-^BM_StartWithLog/100000\$}

# median BENCH: the median CPU milliseconds of REPS repetitions.
median() {
  "$1" --benchmark_filter="$filter" --benchmark_repetitions="$reps" \
       --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
    awk -F, '$1 ~ /_median"?$/ { print $4; exit }'
}

ratios=$(mktemp)
trap 'rm -f "$ratios"' EXIT
echo "turn  this ms  other ms  ratio  load"
t=1
while [ "$t" -le "$turns" ]; do
  if [ $((t % 2)) -eq 1 ]; then a=$(median "$this"); b=$(median "$other")
  else b=$(median "$other"); a=$(median "$this"); fi
  load=$(cut -d' ' -f1 /proc/loadavg)
  awk -v t="$t" -v a="$a" -v b="$b" -v l="$load" \
      'BEGIN { printf "%4d  %7.2f  %8.2f  %5.3f  %s\n", t, a, b, a / b, l }'
  awk -v a="$a" -v b="$b" 'BEGIN { printf "%s %s %.4f\n", a, b, a / b }' >>"$ratios"
  t=$((t + 1))
done
# column N: least and most; the median of the third (the ratios).
range() { sort -g -k"$1,$1" "$ratios" | awk -v c="$1" -v f="${2:-%.2f}" 'NR == 1 { lo = $c } { hi = $c } END { printf f " to " f, lo, hi }'; }
mid=$(sort -g -k3,3 "$ratios" | awk '{ r[NR] = $3 } END { printf "%.3f", (NR % 2) ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2 }')
least=$(awk 'NR == 1 || $1 < a { a = $1 } NR == 1 || $2 < b { b = $2 } END { printf "%.3f", a / b }' "$ratios")
echo "this $(range 1) ms, other $(range 2) ms; ratio a turn $(range 3 %.3f), median $mid; least/least $least"
