#!/bin/sh
# A 20 s stall of the client with every mode and the answering machine on
# (bench/sim_stall.scn), in rovanta-sim: whether every line said reaches the
# client after the stall (beside the same script without the stall),
# and the longest wait of the program's own events (the help box asked for
# every 50 ms from 55 s to 90 s), in virtual time. With a second simulator (a
# build of an earlier commit, in a build folder of its own), both run in the
# same run (in TURNS turns, default 1: virtual time gives the same each turn).
#
#   bench/sim_stall.sh [ROVANTA_SIM [EARLIER_ROVANTA_SIM]]
#                      (default: build/test/rovanta-sim)
set -eu
here=$(dirname "$0")
. "$here/turns.sh"
sim=${1:-$here/../build/test/rovanta-sim}
earlier=${2:-}
need_build "$sim" rovanta-sim
[ -z "$earlier" ] || need_build "$earlier" rovanta-sim
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# The script with the probes merged in by time, and an end; without the stall too.
awk '!/^#/ && NF' "$here/sim_stall.scn" >"$dir/lines"
awk 'BEGIN { for (t = 55000; t <= 90000; t += 50) printf "%d.%03d menu help\n", t / 1000, t % 1000 }' \
  >>"$dir/lines"
sort -s -n -k1,1 "$dir/lines" >"$dir/stall.scn"
echo "120 end" >>"$dir/stall.scn"
grep -v 'client-hang' "$dir/stall.scn" >"$dir/plain.scn"

# What the client took and the log took, in order, without the times.
said() { sed -n 's/^[0-9.]* \(chat\|im-reply\|im-closed\|log\) /\1 /p' "$1"; }

report() {  # NAME SIM
  "$2" "$dir/plain.scn" >"$dir/plain.trace"
  "$2" "$dir/stall.scn" >"$dir/stall.trace"
  said "$dir/plain.trace" >"$dir/plain.said"
  said "$dir/stall.trace" >"$dir/stall.said"
  total=$(wc -l <"$dir/plain.said")
  # As many lines as without the stall: the texts of some may differ (an idle
  # block's pause may end after a later command's, as handlers nest).
  kept=$(wc -l <"$dir/stall.said")
  longest=$(awk '/ msgbox /' "$dir/stall.trace" | awk -v start=55000 '
    { split($1, t, "."); got = t[1] * 1000 + t[2]; asked = start + (NR - 1) * 50
      if (got - asked > worst) worst = got - asked }
    END { print worst + 0 }')
  printf '%s: %d of %d lines delivered after the stall, longest wait of the program'"'"'s events %d ms\n' \
    "$1" "$kept" "$total" "$longest"
}
turn_measure() {
  if [ "$1" = this ]; then report "this build" "$sim"; else report "earlier build" "$earlier"; fi
}
turn_done() { printf '%s\n' "$2"; [ -z "$3" ] || printf '%s\n' "$3"; }
if [ -n "$earlier" ]; then turns "${TURNS:-1}"; else turns "${TURNS:-1}" solo; fi
