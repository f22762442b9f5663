#!/bin/sh
# run_scenario.sh SIM SCRIPT: the script must run (exit 0) and give the trace
# that stands beside it (SCRIPT with .trace for .scn), byte for byte.
sim=$1 script=$2 want=${2%.scn}.trace
out=$(mktemp) || exit 1
trap 'rm -f "$out"' EXIT
"$sim" "$script" >"$out"; rc=$?
[ "$rc" -eq 0 ] || { echo "exit status $rc"; exit 1; }
cmp -s "$out" "$want" && exit 0
diff -u "$want" "$out" | head -60
exit 1
