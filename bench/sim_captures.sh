#!/bin/sh
# What keeping captures on disk costs beside keeping them in memory: rovanta-sim
# on bursts of captures (BURST lines said at once, each one the log takes and
# acknowledges), once in memory and once with a state-dir, in interleaved
# turns; the min and median wall time of each, and each on disk as a ratio to
# the same build in memory. Given a second build, it runs beside the first.
#
#   bench/sim_captures.sh [TURNS [ROVANTA_SIM [PREVIOUS_ROVANTA_SIM]]]
#
# BURSTS (default 200) bursts of BURST (default 16) captures each. The
# state-dir is a fresh folder under TMPDIR each turn: put TMPDIR on the disk
# to be measured.
set -eu
here=$(dirname "$0")
turns=${1:-7}
sim=${2:-}
previous=${3:-}
if [ -z "$sim" ]; then
  sim=$here/../build/test/rovanta-sim
  [ -x "$sim" ] || sim=$here/../build/rovanta-sim
fi
[ -x "$sim" ] || { echo "no rovanta-sim at $sim: build it first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk -v bursts="${BURSTS:-200}" -v burst="${BURST:-16}" 'BEGIN {
  print "1 type Form8 \"-1\""
  print "1 menu messageidleon"
  for (b = 0; b < bursts; b++)
    for (k = 0; k < burst; k++)
      printf "%d say \"M%d_%d\" \"trigger here a message of some length %d\"\n", 2 + 2 * b, b, k, k
  printf "%d end\n", 2 * bursts + 5
}' >"$work/memory.scn"
{ echo "state-dir \"$work/state\""; cat "$work/memory.scn"; } >"$work/disk.scn"

now() { date +%s%N; }
# One run: its wall time in microseconds, added to the file of its kind.
run() {  # name sim script
  rm -rf "$work/state"
  start=$(now)
  "$2" "$work/$3" >/dev/null
  end=$(now)
  echo $(((end - start) / 1000)) >>"$work/$1.times"
}
for turn in $(seq "$turns"); do
  run new-memory "$sim" memory.scn
  run new-disk "$sim" disk.scn
  if [ -n "$previous" ]; then
    run old-memory "$previous" memory.scn
    run old-disk "$previous" disk.scn
  fi
done

median() { sort -n "$work/$1.times" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
least() { sort -n "$work/$1.times" | head -1; }
captures=$(( ${BURSTS:-200} * ${BURST:-16} ))
report() {  # build
  m=$(median "$1-memory"); d=$(median "$1-disk")
  echo "$1: $captures captures in bursts of ${BURST:-16}, $turns turns:" \
       "memory min $(least "$1-memory") median $m us, disk min $(least "$1-disk") median $d us;" \
       "disk/memory $(awk -v d="$d" -v m="$m" 'BEGIN { printf "%.2f", d / m }')," \
       "per capture on disk $(awk -v d="$d" -v m="$m" -v n="$captures" 'BEGIN { printf "%.1f", (d - m) / n }') us more"
}
report new
[ -z "$previous" ] || report old
