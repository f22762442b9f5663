#!/usr/bin/env bash
# rovanta.exe under Wine, waiting with message idle and the answering machine
# on beside rovanta-standin.exe, side by side with a bare C loop that wakes
# every 9 ms, in the same run: the share of one core that rovanta.exe and
# wineserver take, and how often rovanta.exe wakes.
#
#   bench/wine_idle.sh [--x11] [--pairs N | --burst R] [SECONDS] [OTHER]   (needs build/windows, as tools/test-windows.sh makes it)
#
# By default on Wine's null graphics driver, with no display. With --x11 on
# Wine's X11 driver, as users run it: a display of its own (Xvfb with the
# openbox window manager and a tint2 panel, as the X display tests set up)
# and a prefix of its own with no null-driver key (build/windows/wine-prefix-x11,
# the one the X11 test uses).
#
# OTHER, a folder with another build's rovanta.exe and rovanta-menu.exe, is
# measured next in the same run, against the same stand-in and server, and
# the two are given side by side.
#
# With --pairs N, wineserver's share due to rovanta.exe is measured in N
# pairs of windows of SECONDS each (20 by default there): one with rovanta.exe
# waiting, one with its process held by SIGSTOP (its requests stop, the
# stand-in, Wine's own processes and the machine go on), in the order AB, BA,
# AB, ... so that a steady drift cancels too. Each pair gives the difference;
# the median and the spread over the pairs are printed, and what it comes
# to over the run's real time (below, at the end of in_pairs). The load's drift over
# minutes, which swamps the difference of two whole minutes, falls out pair by
# pair. Run times from schedstat (ns), not the 10 ms ticks of stat. What a
# held process still costs the server (its timers falling due, one wake of a
# waiting thread) counts in both windows: the figure leaves that out.
#
# With --burst R, an estimate by another road: wineserver's CPU per request
# under a burst of the requests a back-up poll makes (R rounds, a median),
# times the requests it serves while rovanta.exe waits, counted with strace
# over SECONDS (20 by default there).
#
# In a prefix whose server is kept (ROVANTA_WINEPREFIX, ROVANTA_WINE_KEEP=1, as
# in the test command's brief run) the server stays up and the script ends the
# programs it started.
set -eu
cd "$(dirname "$0")/.."
x11=0 pairs=0
if [ "${1:-}" = --x11 ]; then x11=1; shift; fi
if [ "${1:-}" = --pairs ]; then
  pairs=${2:-}
  case "$pairs" in ''|*[!0-9]*|0) echo "--pairs needs a number of pairs" >&2; exit 1 ;; esac
  shift 2
fi
burst=0
if [ "${1:-}" = --burst ]; then
  burst=${2:-}
  case "$burst" in ''|*[!0-9]*|0) echo "--burst needs a number of rounds" >&2; exit 1 ;; esac
  shift 2
fi
if [ "$pairs" -gt 0 ] || [ "$burst" -gt 0 ]; then seconds=${1:-20}; else seconds=${1:-60}; fi
dir=$PWD/build/windows
other=${2:-}
for exe in rovanta.exe rovanta-standin.exe rovanta-menu.exe; do
  [ -f "$dir/$exe" ] || { echo "no $dir/$exe: build build/windows first" >&2; exit 1; }
done
if [ -n "$other" ]; then
  other=$(cd "$other" && pwd)
  for exe in rovanta.exe rovanta-menu.exe; do
    [ -f "$other/$exe" ] || { echo "no $other/$exe" >&2; exit 1; }
  done
fi
. tools/wine-env.sh
tmp=$(mktemp -d)
keep=${ROVANTA_WINE_KEEP:-0}
xpids=
if [ "$x11" = 1 ]; then
  for tool in Xvfb openbox tint2 wmctrl; do
    command -v "$tool" >/dev/null || { echo "no $tool: run tools/deps.sh" >&2; exit 1; }
  done
  keep=0  # a prefix of its own, whose server this script ends
  export WINEPREFIX="$(mkdir -p "$dir/wine-prefix-x11" && cd "$dir/wine-prefix-x11" && pwd)"
  export LC_ALL=C.UTF-8 WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  unset WAYLAND_DISPLAY
fi
cleanup() {
  kill $bare 2>/dev/null || true
  for pid in $program; do kill -CONT "$pid" 2>/dev/null || true; done  # a held process ends only once let go
  if [ "$keep" = 1 ]; then
    for pid in $program $standin; do kill "$pid" 2>/dev/null || true; done
  else
    wine_down >/dev/null 2>&1 || true
  fi
  for pid in $xpids; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$tmp"
}
bare= program= standin=
# Tells rovanta.exe to wait with message idle and the answering machine on.
# Its output goes to a file, not to whoever runs this script: a helper that
# Wine starts with it (its desktop process) inherits it and may hold it open.
menu() {
  (cd "$1" && wine "$1/rovanta-menu.exe" messageidleon imansweron </dev/null >"$tmp/menu.out" 2>&1) ||
    { cat "$tmp/menu.out" >&2; echo "rovanta-menu.exe failed" >&2; exit 1; }
}
trap cleanup EXIT
if [ "$x11" = 1 ]; then
  # Xvfb writes its display's number once it listens.
  exec 3>"$tmp/display"
  Xvfb -displayfd 3 -screen 0 1100x740x24 -dpi 96 -nolisten tcp </dev/null >/dev/null 2>&1 &
  xpids=$!
  exec 3>&-
  for _ in $(seq 300); do [ -s "$tmp/display" ] && break; sleep 0.1; done
  [ -s "$tmp/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=:$(head -1 "$tmp/display")
  openbox </dev/null >/dev/null 2>&1 &
  xpids="$xpids $!"
  for _ in $(seq 300); do wmctrl -m 2>/dev/null | grep -q Openbox && break; sleep 0.1; done
  wmctrl -m 2>/dev/null | grep -q Openbox || { echo "openbox did not start" >&2; exit 1; }
  printf '%s\n' 'panel_items = TS' 'panel_position = bottom center horizontal' \
         'panel_size = 100% 30' 'taskbar_mode = single_desktop' 'systray_icon_size = 22' >"$tmp/tint2rc"
  tint2 -c "$tmp/tint2rc" </dev/null >/dev/null 2>&1 &
  xpids="$xpids $!"
  if [ ! -f "$WINEPREFIX/.rovanta-ready" ]; then
    wineboot -i </dev/null >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.rovanta-ready"
  fi
  # Each run starts from the initial settings.
  rm -rf "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/Rovanta
else
  wine_prefix "${ROVANTA_WINEPREFIX:-$dir/wine-prefix}"
fi
wine_up || true  # a server kept up already answers "-p" with a failure
cat >"$tmp/bare.c" <<'C'
#include <poll.h>
int main(void) { for (;;) poll(0, 0, 9); }
C
cc -O2 -o "$tmp/bare" "$tmp/bare.c"

# "%.0f", not "%d": mawk's "%d" stops at 2^31 - 1, which a server's run time
# passes after 2.1 s, and every window after it would read nothing.
ns() { cat /proc/"$1"/task/*/schedstat | awk '{ s += $1 } END { printf "%.0f\n", s }'; }
switches() { cat /proc/"$1"/task/*/status | awk '/ctxt_switches/ { s += $2 } END { print s }'; }
# The wineserver of this prefix works in a folder named after the prefix's
# device and inode.
find_server() {
  local want pid
  want=$(printf 'server-%x-%x' $(stat -c '%d %i' "$WINEPREFIX"))
  for pid in $(pgrep -f wineserver); do
    case "$(readlink /proc/"$pid"/cwd 2>/dev/null)" in */"$want") echo "$pid" ;; esac
  done | head -1
}

(cd "$dir" && wine "$dir/rovanta-standin.exe" </dev/null >/dev/null 2>&1 &)
sleep 3
standin=$(pgrep -f "$dir/rovanta-standin\\.exe" | head -1)
# What wineserver does for Wine's own processes and the stand-in alone, over
# the same seconds, before the first program and after each: a program's
# figure is set against the mean of the two around it, since Wine's own
# processes settle and the machine's load drifts over the run.
server=$(find_server)
[ -n "$server" ] || { echo "no wineserver for $WINEPREFIX" >&2; exit 1; }
alone() {  # prints the server's share of a core over the seconds, in %
  local q0 q1 r0 r1
  q0=$(date +%s.%N); r0=$(ns $server)
  sleep "$seconds"
  q1=$(date +%s.%N); r1=$(ns $server)
  awk -v q="$(echo "$q1 - $q0" | bc)" -v r="$((r1 - r0))" 'BEGIN { printf "%.6f\n", 100 * r / 1e9 / q }'
}

# A window of SECONDS: the server's share of a core in it, in %, that of the
# process given (if one is) and the stand-in's.
window() {
  local q0 q1 r0 r1 c0=0 c1=0 d0 d1
  q0=$(date +%s.%N); r0=$(ns $server); [ -z "${1:-}" ] || c0=$(ns "$1"); d0=$(ns $standin)
  sleep "$seconds"
  q1=$(date +%s.%N); r1=$(ns $server); [ -z "${1:-}" ] || c1=$(ns "$1"); d1=$(ns $standin)
  kill -0 "$server" 2>/dev/null || { echo "wineserver ($server) ended" >&2; exit 1; }
  kill -0 "$standin" 2>/dev/null || { echo "the stand-in ($standin) ended" >&2; exit 1; }
  awk -v q="$(echo "$q1 - $q0" | bc)" -v r="$((r1 - r0))" -v c="$((c1 - c0))" -v d="$((d1 - d0))" \
      'BEGIN { printf "%.6f %.6f %.6f\n", 100 * r / 1e9 / q, 100 * c / 1e9 / q, 100 * d / 1e9 / q }'
}
held() { [ "$(awk '{ print $3 }' /proc/"$1"/stat 2>/dev/null)" = T ]; }
# N pairs for one build: rovanta.exe waiting against rovanta.exe held.
in_pairs() {
  local at=$1 i a b void=0
  (cd "$at" && wine "$at/rovanta.exe" </dev/null >/dev/null 2>&1 &)
  menu "$at"
  sleep 8  # the first idle block's pauses
  program=$(pgrep -f "$at/rovanta\\.exe" | head -1)
  [ -n "$program" ] || { echo "$at/rovanta.exe is not running" >&2; exit 1; }
  echo "wineserver $server, the stand-in $standin, rovanta.exe $program"
  : >"$tmp/pairs"
  for i in $(seq "$pairs"); do
    for run in $([ $((i % 2)) = 1 ] && echo "on off" || echo "off on"); do
      if [ "$run" = off ]; then
        kill -STOP "$program"
        for _ in $(seq 100); do held "$program" && break; sleep 0.05; done
        held "$program" || { echo "rovanta.exe ($program) would not stop" >&2; exit 1; }
        b=$(window)
        kill -CONT "$program"
        sleep 1  # what it owes from the held window, answered outside both
      else
        a=$(window "$program")
      fi
    done
    # A window in which the server ran not at all had the stand-in stuck
    # (or the server): the pair is void and left out.
    if awk '{ exit !($1 > 0 && $4 > 0) }' <<<"$a $b"; then echo "$a $b" >>"$tmp/pairs"; else void=$((void + 1)); fi
    awk -v i="$i" '{ printf "pair %d: wineserver %.4f %% with rovanta.exe waiting, %.4f %% with it held: %+.4f %%; rovanta.exe %.4f %%; the stand-in %.4f %% and %.4f %%%s\n", i, $1, $4, $1 - $4, $2, $3, $6, ($1 > 0 && $4 > 0) ? "" : " (void)" }' <<<"$a $b"
  done
  kill -0 "$program" 2>/dev/null || { echo "rovanta.exe ended during the pairs" >&2; exit 1; }
  kill "$program" 2>/dev/null || true
  while kill -0 "$program" 2>/dev/null; do sleep 0.2; done
  program=
  [ -s "$tmp/pairs" ] || { echo "every pair void" >&2; exit 1; }
  sort -g -k1,1 <(awk '{ print $1 - $4, $1, $4, $2 }' "$tmp/pairs") | awk -v at="$at" -v s="$seconds" -v void="$void" '
    function q(p,  x, k) { x = 1 + (n - 1) * p; k = int(x); return k >= n ? d[n] : d[k] + (x - k) * (d[k + 1] - d[k]) }
    { n++; d[n] = $1; sum += $1; sq += $1 * $1; on += $2; off += $3; prog += $4; if ($1 > 0.05) over++ }
    END {
      sd = n > 1 ? sqrt((sq - sum * sum / n) / (n - 1)) : 0
      printf "%s, %d pairs of %d s (%d void): wineserver due to rovanta.exe, median %.4f %% of a core (quartiles %.4f to %.4f, least %.4f, most %.4f; mean %.4f, standard error %.4f); over 0.05 %% in %d of %d pairs; wineserver %.4f %% waiting, %.4f %% held (means); rovanta.exe %.4f %%\n",
             at, n, s, void, q(0.5), q(0.25), q(0.75), d[1], d[n], sum / n, sd / sqrt(n), over, n, on / n, off / n, prog / n
    }'
  # Every idle block falls into a window with rovanta.exe running (one due
  # while it is held comes once it is let go), so the pairs carry the blocks
  # of the whole run in half its time. Over the run's real time, rovanta.exe
  # costs the server what it costs between blocks plus the blocks spread over
  # all of it: (quiet + mean) / 2, the windows being as long held as running.
  # Between blocks: the pairs whose running window saw no block (the stand-in
  # under 0.05 % of a core there).
  awk -v at="$at" '
    { all += $1 - $4; n++ }
    $3 < 0.05 { q[++k] = $1 - $4 }
    END {
      if (k == 0) { printf "%s: no pair without an idle block: no estimate over time\n", at; exit }
      for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++) if (q[j] < q[i]) { t = q[i]; q[i] = q[j]; q[j] = t }
      quiet = k % 2 ? q[(k + 1) / 2] : (q[k / 2] + q[k / 2 + 1]) / 2
      printf "%s: between idle blocks (%d pairs) wineserver due to rovanta.exe %.4f %% of a core (median); over the run'"'"'s time, its idle blocks spread over all of it, %.4f %%\n",
             at, k, quiet, (quiet + all / n) / 2
    }' "$tmp/pairs"
}
# The server's CPU per request, from R rounds of a burst of the window
# requests a back-up poll makes (the stand-in's frame, MDI area, top room and
# pane looked up, the pane's length asked across processes), each against a
# quiet stretch as long right after it; the requests of one burst counted
# with strace on the server (a 64-byte read is a request's fixed part), as are
# those while rovanta.exe waits over SECONDS. Their product is an estimate:
# a burst keeps the server busy and warm, so a request costs it less there
# than one that wakes it from its wait.
in_burst() {
  local at=$1 n=2000 spb per count
  command -v strace >/dev/null || { echo "no strace" >&2; exit 1; }
  command -v x86_64-w64-mingw32-gcc >/dev/null || { echo "no x86_64-w64-mingw32-gcc: run tools/deps.sh" >&2; exit 1; }
  cat >"$tmp/burst.c" <<'C'
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
/* burst.exe SERVER_PID ITERATIONS ROUNDS: per round, the server's run time
   (ns) over ITERATIONS of the requests, then over as long quiet, with the
   wall times (Unix seconds). */
static char path[64];
static unsigned long long server_ns(void) {
  char buf[128] = {0};
  DWORD got = 0;
  HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, 0, OPEN_EXISTING, 0, 0);
  if (f == INVALID_HANDLE_VALUE) { fprintf(stderr, "cannot open %s\n", path); exit(1); }
  ReadFile(f, buf, sizeof buf - 1, &got, 0);
  CloseHandle(f);
  return strtoull(buf, 0, 10);
}
static double now(void) {
  FILETIME t;
  GetSystemTimePreciseAsFileTime(&t);
  ULARGE_INTEGER u = {{t.dwLowDateTime, t.dwHighDateTime}};
  return (u.QuadPart - 116444736000000000ULL) / 1e7;
}
int main(int argc, char** argv) {
  if (argc < 4) return 2;
  snprintf(path, sizeof path, "Z:\\proc\\%s\\schedstat", argv[1]);
  int n = atoi(argv[2]), rounds = atoi(argv[3]);
  if (!FindWindowA("AOL Frame25", 0)) { fprintf(stderr, "no stand-in frame\n"); return 1; }
  Sleep(2000);  /* the process's own start-up, done */
  for (int r = 0; r < rounds; r++) {
    unsigned long long s0 = server_ns();
    double t0 = now();
    for (int i = 0; i < n; i++) {
      HWND f = FindWindowA("AOL Frame25", 0);
      HWND mdi = FindWindowExA(f, 0, "MDIClient", 0);
      HWND pane = FindWindowExA(GetWindow(mdi, GW_CHILD), 0, "RICHCNTL", 0);
      DWORD_PTR len = 0;
      SendMessageTimeoutW(pane ? pane : f, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 1000, &len);
    }
    double t1 = now();
    unsigned long long s1 = server_ns();
    Sleep((DWORD)((t1 - t0) * 1000));
    double t2 = now();
    unsigned long long s2 = server_ns();
    printf("%.6f %.6f %.6f %llu %llu\n", t0, t1, t2, s1 - s0, s2 - s1);
    fflush(stdout);
  }
  return 0;
}
C
  x86_64-w64-mingw32-gcc -O2 -o "$tmp/burst.exe" "$tmp/burst.c"
  # One counted burst: its requests, from its start to its end.
  strace -ttt -e trace=read -p "$server" -o "$tmp/burst.strace" 2>/dev/null &
  local tracer=$!
  sleep 1
  (cd "$tmp" && wine "$tmp/burst.exe" "$server" "$n" 1 </dev/null >"$tmp/burst.count")
  kill "$tracer"; wait "$tracer" 2>/dev/null || true
  read -r t0 t1 _ <"$tmp/burst.count"
  count=$(awk -v a="$t0" -v b="$t1" '$1 >= a && $1 <= b && / = 64$/ { n++ } END { print n + 0 }' "$tmp/burst.strace")
  # The timed rounds, unwatched.
  (cd "$tmp" && wine "$tmp/burst.exe" "$server" "$n" "$burst" </dev/null >"$tmp/burst.out")
  # The requests while rovanta.exe waits.
  (cd "$at" && wine "$at/rovanta.exe" </dev/null >/dev/null 2>&1 &)
  menu "$at"
  sleep 8
  program=$(pgrep -f "$at/rovanta\\.exe" | head -1)
  [ -n "$program" ] || { echo "$at/rovanta.exe is not running" >&2; exit 1; }
  strace -ttt -e trace=read -p "$server" -o "$tmp/wait.strace" 2>/dev/null &
  tracer=$!
  sleep "$seconds"
  kill "$tracer"; wait "$tracer" 2>/dev/null || true
  kill "$program" 2>/dev/null || true
  while kill -0 "$program" 2>/dev/null; do sleep 0.2; done
  program=
  awk '/ = 64$/ { n++; if (!a) a = $1; b = $1 } END { printf "%d %.3f\n", n, b - a }' "$tmp/wait.strace" >"$tmp/wait.count"
  read -r waiting span <"$tmp/wait.count"
  awk '{ print ($4 - $5 * ($2 - $1) / ($3 - $2)), $2 - $1 }' "$tmp/burst.out" | sort -g | awk \
      -v at="$at" -v n="$n" -v rounds="$burst" -v count="$count" -v waiting="$waiting" -v s="$seconds" '
    { k++; d[k] = $1; dur += $2 }
    END {
      m = k % 2 ? d[(k + 1) / 2] : (d[k / 2] + d[k / 2 + 1]) / 2
      per = m / count; rate = waiting / s
      printf "%s: %d bursts of %d iterations of the poll'"'"'s window requests, %d requests a burst (%.1f an iteration) in %.3f s: wineserver %.2f us a request (median; least %.2f, most %.2f); waiting, %d requests in %d s (%.2f a second): about %.4f %% of a core\n",
             at, rounds, n, count, count / n, dur / k, per / 1e3, d[1] / count / 1e3, d[k] / count / 1e3, waiting, s, rate, 100 * per * rate / 1e9
    }'
}
if [ "$burst" -gt 0 ]; then
  in_burst "$dir"
  exit 0
fi
if [ "$pairs" -gt 0 ]; then
  in_pairs "$dir"
  [ -z "$other" ] || in_pairs "$other"
  exit 0
fi

before=$(alone)
"$tmp/bare" &
bare=$!

# One program's minute: started, told to wait with message idle and the
# answering machine on, measured, and ended.
measure() {
  local at=$1 t0 t1 p0 p1 s0 s1 b0 b1 w0 w1
  (cd "$at" && wine "$at/rovanta.exe" </dev/null >/dev/null 2>&1 &)
  menu "$at"
  sleep 8  # the first idle block's pauses
  program=$(pgrep -f "$at/rovanta\\.exe" | head -1)
  [ -n "$program" ] || { echo "$at/rovanta.exe is not running" >&2; exit 1; }
  t0=$(date +%s.%N); p0=$(ns $program); s0=$(ns $server); b0=$(ns $bare); w0=$(switches $program)
  sleep "$seconds"
  t1=$(date +%s.%N); p1=$(ns $program); s1=$(ns $server); b1=$(ns $bare); w1=$(switches $program)
  kill "$program" 2>/dev/null || true
  while kill -0 "$program" 2>/dev/null; do sleep 0.2; done
  program=
  after=$(alone)
  awk -v t="$(echo "$t1 - $t0" | bc)" -v p="$((p1 - p0))" -v s="$((s1 - s0))" -v b="$((b1 - b0))" \
      -v w="$((w1 - w0))" -v r0="$before" -v r1="$after" -v at="$at" 'BEGIN {
    r = (r0 + r1) / 2
    printf "%s over %.1f s: rovanta.exe %.3f %% of a core; wineserver %.3f %%, %.3f %% over the stand-in alone (%.3f %% before, %.3f %% after); rovanta.exe %.2f context switches a second; bare 9 ms loop %.3f %%\n",
           at, t, 100 * p / 1e9 / t, 100 * s / 1e9 / t, 100 * s / 1e9 / t - r, r0, r1, w / t, 100 * b / 1e9 / t
    printf "%.6f\n", 100 * p / 1e9 / t > "/dev/stderr" }' 2>"$tmp/share.$2"
  before=$after
}
measure "$dir" this
if [ -n "$other" ]; then
  measure "$other" other
  awk -v a="$(cat "$tmp/share.this")" -v b="$(cat "$tmp/share.other")" 'BEGIN {
    if (b > 0) printf "rovanta.exe: this build %.2f times the other\n", a / b }'
fi
