#!/bin/sh
# Peak memory and time of rovanta-sim on a day of chat at 100 lines a second
# (8.64 million lines), the script made on the fly and piped in, so that no
# file of that size is kept. Message idle and the answering machine are on,
# so every line is scanned; the room's pane is capped as a real client caps
# it. Given two builds, runs both on the same script, side by side (in TURNS
# turns, default 1, the order swapped each turn).
#
#   bench/sim_stream.sh [SECONDS] [ROVANTA_SIM [PREVIOUS_ROVANTA_SIM]]
#
# SECONDS is how much of the day to play (default 86400). A build that holds
# its whole script needs about 300 bytes a line: try it on an hour first.
# PANE_LIMIT (default 65536) is the cap on the room's pane; 0 leaves the pane
# uncapped (and the script readable by builds that know no cap).
set -eu
here=$(dirname "$0")
. "$here/turns.sh"
seconds=${1:-86400}
sim=${2:-}
previous=${3:-}
if [ -z "$sim" ]; then
  sim=$here/../build/test/rovanta-sim
  [ -x "$sim" ] || sim=$here/../build/rovanta-sim
fi
need_build "$sim" rovanta-sim
[ -z "$previous" ] || need_build "$previous" rovanta-sim
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 1; }

script() {
  awk -v seconds="$seconds" -v limit="${PANE_LIMIT:-65536}" 'BEGIN {
    if (limit > 0) print "pane-limit " limit
    print "1 menu messageidleon"
    print "1 menu imansweron"
    names[0] = "Ann"; names[1] = "Bob"; names[2] = "Cy"; names[3] = "Dee"
    for (s = 2; s < seconds; s++)
      for (k = 0; k < 100; k++)
        printf "%d.%03d say \"%s\" \"hello number %d of the day\"\n", s, k * 10, names[k % 4], s * 100 + k
    printf "%d end\n", seconds
  }'
}

log=$(mktemp)
trap 'rm -f "$log"' EXIT
measure() {
  script | /usr/bin/time -v "$1" >/dev/null 2>"$log" || { tail -3 "$log" >&2; return 1; }
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$log" |
         awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$log")
  echo "$1: ${seconds} s of chat at 100 lines a second: ${wall} s wall, peak memory ${rss} KB"
}
turn_measure() { if [ "$1" = this ]; then measure "$sim"; else measure "$previous"; fi; }
turn_done() { printf '%s\n' "$2"; [ -z "$3" ] || printf '%s\n' "$3"; }
if [ -n "$previous" ]; then turns "${TURNS:-1}"; else turns "${TURNS:-1}" solo; fi
