#!/bin/sh
# "rovanta --help" and the manual page name the same options, each of which
# the program takes, and the same rule for running with no display.
#   sh usage_test.sh PROGRAM MANUAL     (MANUAL: roff, or gzipped roff)
program=$1 manual=$2
help=$("$program" --help) || { echo "FAILED: --help ended with an error"; exit 1; }
roff=$(gzip -dcf "$manual") || exit 1
from_help=$(printf '%s\n' "$help" | sed -n 's/^  \(--[a-z-]*\).*/\1/p' | sort)
from_manual=$(printf '%s\n' "$roff" | sed -n '/^\.SH OPTIONS/,/^\.SH /p' |
  sed -n 's/^\.BI\{0,1\} "\{0,1\}\(\\-\\-[a-z\\-]*\).*/\1/p' | sed 's/\\-/-/g' | sort)
[ -n "$from_help" ] || { echo "FAILED: --help lists no options"; exit 1; }
if [ "$from_help" != "$from_manual" ]; then
  echo "FAILED: --help lists"; echo "$from_help"; echo "and the manual page"; echo "$from_manual"
  exit 1
fi
for variable in DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM; do
  printf '%s\n' "$help" | grep -q "$variable" || { echo "FAILED: --help omits $variable"; exit 1; }
  printf '%s\n' "$roff" | grep -q "fB$variable" || { echo "FAILED: the manual omits $variable"; exit 1; }
done
# The two that only print end well at once; an unknown option with status 2.
"$program" --version >/dev/null 2>&1 || { echo "FAILED: --version ended with an error"; exit 1; }
"$program" --no-such-option >/dev/null 2>&1
[ $? -eq 2 ] || { echo "FAILED: an unknown option did not end with status 2"; exit 1; }
echo "--help and the manual page agree on: $(echo $from_help)"
