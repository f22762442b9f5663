#!/bin/sh
# The desktop program waiting on an X display (Xvfb, no window manager) with
# message idle and the answering machine on, one window given the keyboard
# focus and nothing typed: how often all its threads wake, over IDLE_SECONDS
# that begin QUIET seconds after the focus was given. Given a second
# build, the two run at the same time, each on a display of its own, for
# TURNS turns; the min and median of each are given side by side.
#
#   bench/idle_x.sh [ROVANTA [OTHER]]
#
# FOCUS=standin (the stand-in's speak box, default) or rovanta (Rovanta's
# main window); IDLE_SECONDS (default 20), QUIET (default 11: a caret stops
# blinking 10 s after the last input), TURNS (default 5).
set -eu
here=$(dirname "$0")
this=${1:-$here/../build/test/rovanta}
other=${2:-}
focus=${FOCUS:-standin}
seconds=${IDLE_SECONDS:-20}
quiet=${QUIET:-11}
turns=${TURNS:-5}
for p in "$this" $other; do
  [ -x "$p" ] || { echo "no rovanta at $p: build it first" >&2; exit 1; }
done
for tool in Xvfb xdotool; do
  command -v $tool >/dev/null || { echo "needs $tool (tools/deps.sh installs it)" >&2; exit 1; }
done
case $focus in
  standin) title='^Stand-in chat client$' ;;
  rovanta) title='^Rovanta' ;;
  *) echo "FOCUS is standin or rovanta" >&2; exit 2 ;;
esac
tmp=$(mktemp -d)
pids=
trap 'for p in $pids; do kill $p 2>/dev/null || true; done; rm -rf "$tmp"' EXIT

# One turn: each build on its own display; prints "N WAKEUPS_A_SECOND", the
# program's own count (getrusage: every thread, those ended included), over
# IDLE_SECONDS from QUIET seconds after the focus was given (a build that
# knows no ROVANTA_MEASURE_FROM counts from its usual 8 s).
turn() {
  n=0
  for p in "$this" $other; do
    n=$((n + 1))
    display=$((90 + n + $$ % 50 * 2))
    Xvfb :$display -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    echo $! >"$tmp/x.$n"
    pids="$pids $!"
    echo $display >"$tmp/d.$n"
  done
  sleep 1
  n=0
  for p in "$this" $other; do
    n=$((n + 1))
    DISPLAY=:$(cat "$tmp/d.$n") QT_QPA_PLATFORM=xcb ROVANTA_MEASURE_FROM=$((4 + quiet + 1)) \
      "$p" --measure-idle-cpu "$seconds" >"$tmp/out.$n" 2>/dev/null &
    echo $! >"$tmp/p.$n"
    pids="$pids $!"
  done
  sleep 4  # the greeting; both windows are shown
  n=0
  for p in "$this" $other; do
    n=$((n + 1))
    w=$(DISPLAY=:$(cat "$tmp/d.$n") xdotool search --onlyvisible --name "$title" | head -1)
    [ -n "$w" ] || { echo "no window $title on build $n" >&2; exit 1; }
    DISPLAY=:$(cat "$tmp/d.$n") xdotool windowfocus "$w"
  done
  n=0
  for p in "$this" $other; do
    n=$((n + 1))
    wait "$(cat "$tmp/p.$n")" || { echo "build $n failed" >&2; exit 1; }
    kill "$(cat "$tmp/x.$n")" 2>/dev/null || true
    wait "$(cat "$tmp/x.$n")" 2>/dev/null || true
    rate=$(sed -n 's/.*all threads (ended ones included): \([0-9.]*\) a second.*/\1/p' "$tmp/out.$n")
    [ -n "$rate" ] || { echo "build $n measured nothing" >&2; exit 1; }
    echo "$n $rate"
  done
  pids=
}

i=0
while [ "$i" -lt "$turns" ]; do
  turn >>"$tmp/figures"
  i=$((i + 1))
done
summary() {  # N NAME
  awk -v n="$1" '$1 == n { print $2 }' "$tmp/figures" | sort -n |
    awk -v name="$2" -v focus="$focus" '{ v[NR] = $1 } END {
      m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%s: focus on %s, wake-ups a second, all threads: min %.2f, median %.2f over %d turns\n",
             name, focus, v[1], m, NR }'
}
summary 1 "$this"
[ -z "$other" ] || summary 2 "$other"
