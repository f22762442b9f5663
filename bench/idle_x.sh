#!/bin/sh
# The desktop program waiting on an X display (Xvfb, no window manager) with
# message idle and the answering machine on, one window given the keyboard
# focus and nothing typed: how often all its threads wake, from /proc, over
# SECONDS that begin QUIET seconds after the focus was given. Given a second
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
  rovanta) title='^Rovanta$' ;;
  *) echo "FOCUS is standin or rovanta" >&2; exit 2 ;;
esac
tmp=$(mktemp -d)
pids=
trap 'for p in $pids; do kill $p 2>/dev/null || true; done; rm -rf "$tmp"' EXIT

switches() { cat /proc/"$1"/task/*/status | awk '/ctxt_switches/ { s += $2 } END { print s }'; }

# One turn: each build on its own display; prints "TAG WAKEUPS_A_SECOND".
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
    DISPLAY=:$(cat "$tmp/d.$n") QT_QPA_PLATFORM=xcb \
      "$p" --measure-idle-cpu $((seconds + quiet + 10)) >/dev/null 2>&1 &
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
  sleep "$quiet"
  n=0
  for p in "$this" $other; do
    n=$((n + 1))
    echo "$(switches "$(cat "$tmp/p.$n")")" >"$tmp/s0.$n"
  done
  t0=$(date +%s.%N)
  sleep "$seconds"
  n=0
  for p in "$this" $other; do
    n=$((n + 1))
    echo "$(switches "$(cat "$tmp/p.$n")")" >"$tmp/s1.$n"
  done
  t1=$(date +%s.%N)
  n=0
  for p in "$this" $other; do
    n=$((n + 1))
    kill "$(cat "$tmp/p.$n")" "$(cat "$tmp/x.$n")" 2>/dev/null || true
    wait "$(cat "$tmp/p.$n")" 2>/dev/null || true
    wait "$(cat "$tmp/x.$n")" 2>/dev/null || true
    awk -v n=$n -v a="$(cat "$tmp/s0.$n")" -v b="$(cat "$tmp/s1.$n")" -v t0="$t0" -v t1="$t1" \
      'BEGIN { printf "%d %.3f\n", n, (b - a) / (t1 - t0) }'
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
