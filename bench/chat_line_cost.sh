#!/bin/sh
# The program's own instructions for one chat line (what runs in program/,
# less what it asks of the window system), counted by callgrind in
# rovanta-sim: 20 000 lines into the top room with message idle and the
# answering machine on, less the same run without them, on an uncapped pane
# and on one capped at 64 KB. Instruction counts do not change from run to
# run: one run of each is the figure. Given two builds, both, and the ratio.
#
#   bench/chat_line_cost.sh [ROVANTA_SIM [OTHER_ROVANTA_SIM]]
set -eu
here=$(dirname "$0")
. "$here/turns.sh"
sim=${1:-$here/../build/test/rovanta-sim}
other=${2:-}
need_build "$sim" rovanta-sim
[ -z "$other" ] || need_build "$other" rovanta-sim
command -v valgrind >/dev/null || { echo "needs valgrind" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
lines=20000
for limit in 0 65536; do
  awk -v limit=$limit -v lines=$lines 'BEGIN {
    if (limit > 0) print "pane-limit " limit
    print "1 menu messageidleon"; print "1 menu imansweron"
    split("Ann Bob Cy Dee", n, " ")
    for (i = 0; i < lines; i++)
      printf "%d.%03d say \"%s\" \"hello number %d of the day\"\n", 2 + int(i / 100), (i % 100) * 10, n[i % 4 + 1], i
    printf "%d end\n", 3 + lines / 100 }' >"$tmp/lines.$limit.scn"
  awk -v limit=$limit -v lines=$lines 'BEGIN {
    if (limit > 0) print "pane-limit " limit
    print "1 menu messageidleon"; print "1 menu imansweron"
    printf "%d end\n", 3 + lines / 100 }' >"$tmp/none.$limit.scn"
done
cost() {  # SIM TAG LIMIT: instructions a line
  for run in lines none; do
    valgrind --tool=callgrind --callgrind-out-file="$tmp/$2.$run.$3.out" "$1" "$tmp/$run.$3.scn" \
      >/dev/null 2>&1
  done
  python3 "$here/program_cost.py" "$tmp/$2.lines.$3.out" "$tmp/$2.none.$3.out" "$lines"
}
for limit in 0 65536; do
  this=$(cost "$sim" this $limit)
  pane=$([ "$limit" = 0 ] && echo "uncapped pane" || echo "pane capped at $limit")
  if [ -n "$other" ]; then
    before=$(cost "$other" other $limit)
    awk -v a="$this" -v b="$before" -v pane="$pane" 'BEGIN {
      printf "%s: %d instructions a line, the other build %d: %.2f times\n", pane, a, b, a / b }'
  else
    echo "$pane: $this instructions a line"
  fi
done
