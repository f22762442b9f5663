#!/bin/sh
# One Google Benchmark of this build beside the same of another build, in
# turns (bench/turns.sh): a user counter of each (per_line, per_im), its least
# and median, and the median of the turn-by-turn ratios.
#
#   bench/bench_turns.sh BENCH FILTER COUNTER OTHER_BENCH [TURNS]
#
# for instance
#   bench/bench_turns.sh build/test/bench/sim_bench '^BM_ReadScriptLines$' per_line OTHER/bench/sim_bench
#   bench/bench_turns.sh build/test/bench/sim_bench '^BM_WaitingIms/10000$' per_im OTHER/bench/sim_bench
set -eu
here=$(dirname "$0")
. "$here/turns.sh"
this_bench=$1 filter=$2 counter=$3 other_bench=$4 n=${5:-5}
need_build "$this_bench" "$filter's benchmark"
need_build "$other_bench" "the other build's benchmark"
turn_measure() {  # this|other: the counter, in its unit (ns, us or ms)
  bench=$this_bench
  [ "$1" = other ] && bench=$other_bench
  "$bench" --benchmark_filter="$filter" 2>/dev/null |
    sed -n "s/.*$counter=\([0-9.]*\)\([a-z]*\).*/\1 \2/p" | head -1
}
values_this= values_other= ratios= unit=
turn_done() {  # TURN THIS OTHER
  set -- "$1" $2 $3
  [ $# -eq 5 ] || { echo "turn $1: no $counter" >&2; exit 1; }
  unit=$3
  values_this="$values_this $2" values_other="$values_other $4"
  ratios="$ratios $(awk -v a="$2" -v b="$4" 'BEGIN { printf "%.4f", a / b }')"
  echo "turn $1: this $2 $3, other $4 $5"
}
turns "$n"
echo "$filter $counter: this least $(least $values_this) median $(median $values_this) $unit;" \
     "other least $(least $values_other) median $(median $values_other) $unit;" \
     "ratio median $(median $ratios) (least $(least $ratios), most $(most $ratios))"
