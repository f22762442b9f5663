#!/bin/sh
# compare.sh sim|wine EXPECTED COMMAND...: runs the window probe and compares
# its lines with the expected ones, line by line. An expected line may end in
# " || wine: RESULT": what Wine's user32 gives there instead (a known
# difference from Windows, told by the note after it), accepted from Wine only.
mode="$1"; expected="$2"; shift 2
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
"$@" | tr -d '\r' >"$out"
awk -v mode="$mode" -v expected="$expected" '
  NR == FNR { want[FNR] = $0; n = FNR; next }
  { got[FNR] = $0; m = FNR }
  END {
    bad = 0
    last = n > m ? n : m
    for (i = 1; i <= last; i++) {
      e = want[i]; alt = ""
      k = index(e, " || wine: ")
      if (k) { alt = substr(e, k + 10); e = substr(e, 1, k - 1) }
      ok = (i in got) && (i in want) && got[i] == e
      if (!ok && mode == "wine" && alt != "" && (i in got)) {
        p = index(e, " -> ")
        ok = got[i] == substr(e, 1, p + 3) alt
      }
      if (!ok) {
        printf "line %d\n  expected: %s\n  got:      %s\n", i, (i in want) ? want[i] : "(nothing)",
               (i in got) ? got[i] : "(nothing)"
        bad = 1
      }
    }
    if (bad) printf "compare: the probe differs from %s\n", expected
    exit bad
  }' "$expected" "$out"
