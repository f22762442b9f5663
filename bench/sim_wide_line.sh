#!/bin/sh
# Peak memory of rovanta-sim on a script piped in whose one member's line is
# just under the 64 MiB a line may hold (message idle on, so that the chat
# scan reads it), and the time it takes. Given two builds, both, in turns.
#
#   bench/sim_wide_line.sh [ROVANTA_SIM [OTHER_ROVANTA_SIM [TURNS]]]
set -eu
here=$(dirname "$0")
. "$here/turns.sh"
sim=${1:-$here/../build/test/rovanta-sim}
other=${2:-}
n=${3:-5}
need_build "$sim" rovanta-sim
[ -z "$other" ] || need_build "$other" rovanta-sim
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# 64 MiB less room for the line's words.
awk 'BEGIN { printf "1 menu messageidleon\n2 say \"Ann\" \""
             x = "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
             for (i = 0; i < 1048575; i++) printf "%s", x
             printf "\"\n3 end\n" }' >"$tmp/wide.scn"
line=$(sed -n 2p "$tmp/wide.scn" | wc -c)
turn_measure() {  # this|other: peak KB and seconds
  build=$sim
  [ "$1" = other ] && build=$other
  cat "$tmp/wide.scn" | /usr/bin/time -f '%M %e' -o "$tmp/time" "$build" >/dev/null
  cat "$tmp/time"
}
this_kb= other_kb= ratios=
turn_done() {  # TURN THIS OTHER
  set -- "$1" $2 $3
  this_kb="$this_kb $2"
  echo "turn $1: this $2 KB ${3} s${4:+, other $4 KB ${5} s}"
  if [ -n "${4:-}" ]; then
    other_kb="$other_kb $4"
    ratios="$ratios $(awk -v a="$2" -v b="$4" 'BEGIN { printf "%.3f", a / b }')"
  fi
}
if [ -n "$other" ]; then turns "$n"; else turns "$n" solo; fi
awk -v kb="$(median $this_kb)" -v line="$line" 'BEGIN {
  printf "a line of %d bytes: this build peak %.0f MB (median), %.1f times the line\n", line, kb / 1024, kb * 1024 / line }'
[ -z "$other" ] || awk -v kb="$(median $other_kb)" -v line="$line" -v r="$(median $ratios)" 'BEGIN {
  printf "the other build: %.0f MB, %.1f times the line; ratio %s\n", kb / 1024, kb * 1024 / line, r }'
