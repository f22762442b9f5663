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
. "$here/turns.sh"
other=${1:?usage: bench/start_turns.sh OTHER_STORAGE_BENCH [THIS_STORAGE_BENCH]}
this=${2:-$here/../build/test/bench/storage_bench}
need_build "$this" storage_bench
need_build "$other" storage_bench
reps=${REPS:-5} filter=${FILTER:-^BM_StartWithLog/100000\$}

# The median CPU milliseconds of REPS repetitions of one build.
turn_measure() {
  if [ "$1" = this ]; then bench=$this; else bench=$other; fi
  "$bench" --benchmark_filter="$filter" --benchmark_repetitions="$reps" \
           --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
    awk -F, '$1 ~ /_median"?$/ { print $4; exit }'
}

mine= theirs= ratios=
turn_done() {  # TURN THIS OTHER
  load=$(cut -d' ' -f1 /proc/loadavg)
  awk -v t="$1" -v a="$2" -v b="$3" -v l="$load" \
      'BEGIN { printf "%4d  %7.2f  %8.2f  %5.3f  %s\n", t, a, b, a / b, l }'
  mine="$mine $2" theirs="$theirs $3"
  ratios="$ratios $(awk -v a="$2" -v b="$3" 'BEGIN { printf "%.4f", a / b }')"
}

echo "turn  this ms  other ms  ratio  load"
turns "${TURNS:-7}"
range() { awk -v lo="$(least $1)" -v hi="$(most $1)" -v f="${2:-%.2f}" 'BEGIN { printf f " to " f, lo, hi }'; }
mid=$(awk -v m="$(median $ratios)" 'BEGIN { printf "%.3f", m }')
least=$(awk -v a="$(least $mine)" -v b="$(least $theirs)" 'BEGIN { printf "%.3f", a / b }')
echo "this $(range "$mine") ms, other $(range "$theirs") ms; ratio a turn $(range "$ratios" %.3f), median $mid; least/least $least"
