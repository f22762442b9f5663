#!/bin/sh
# A program's --version: exactly one line "NAME VERSION" (a Windows program may
# end it with CR LF), and exit status 0.
#   version_test.sh EXPECTED PROGRAM [RUNNER...]
# RUNNER: what runs the program (tools/wine-run.sh for the Windows build).
expected=$1; shift
program=$1; shift
out=$("$@" "$program" --version) || { echo "FAILED: $program --version: exit status $?"; exit 1; }
out=$(printf '%s' "$out" | tr -d '\r')
if [ "$out" != "$expected" ]; then
  echo "FAILED: $program --version said \"$out\", not \"$expected\""
  exit 1
fi
echo "$out"
