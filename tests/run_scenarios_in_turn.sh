#!/bin/sh
# run_scenarios_in_turn.sh SIM SCRIPT...: the scripts run one after another in
# one fresh folder, as runs of the program one after another (a state-dir
# "state" is the same folder for each), and each gives the trace beside it.
sim=$1; shift
here=$(pwd)
case "$sim" in /*) ;; */*) sim=$here/$sim ;; esac
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
for script in "$@"; do
  case "$script" in /*) ;; *) script=$here/$script ;; esac
  want=${script%.scn}.trace
  (cd "$dir" && "$sim" "$script") >"$dir/out"; rc=$?
  [ "$rc" -eq 0 ] || { echo "$script: exit status $rc"; exit 1; }
  cmp -s "$dir/out" "$want" || { echo "$script:"; diff -u "$want" "$dir/out" | head -60; exit 1; }
done
