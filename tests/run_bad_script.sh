#!/bin/sh
# run_bad_script.sh SIM SCRIPT: a bad script runs nothing: exit status 2, no
# trace, and one message naming the line given by the script's first line,
# "# bad at line N".
sim=$1 script=$2
line=$(sed -n '1s/^# bad at line \([0-9]*\).*/\1/p' "$script")
[ -n "$line" ] || { echo "no '# bad at line N' header"; exit 1; }
out=$("$sim" "$script" 2>/tmp/rovanta-bad.$$); rc=$?
err=$(cat /tmp/rovanta-bad.$$); rm -f /tmp/rovanta-bad.$$
[ "$rc" -eq 2 ] || { echo "exit status $rc, not 2"; exit 1; }
[ -z "$out" ] || { echo "a trace was written: $out"; exit 1; }
[ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] || { echo "not one message: $err"; exit 1; }
case "$err" in *"line $line:"*) exit 0 ;; esac
echo "message does not name line $line: $err"; exit 1
