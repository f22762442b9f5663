#!/bin/sh
# sim_input_test.sh SIM: what rovanta-sim does with what it is given to read:
# a folder or an unreadable file is refused with one line and exit status 2,
# a leading byte-order mark is skipped, and a bad line stops everything
# before anything runs unless it lies beyond what standard input lets it
# check first, where it stops the run as soon as it is read.
sim=$1
work=$(mktemp -d)
trap 'chmod -R u+rwx "$work"; rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# refused WHAT: the last run gave exit 2, no trace and one message.
refused() {
  [ "$rc" -eq 2 ] || fail "$1: exit status $rc, not 2"
  [ -s "$work/out" ] && fail "$1: a trace was written"
  [ "$(wc -l < "$work/err")" -eq 1 ] || fail "$1: not one message: $(cat "$work/err")"
}

mkdir "$work/folder"
"$sim" "$work/folder" > "$work/out" 2> "$work/err"; rc=$?
refused "a folder as the script"
"$sim" < "$work/folder" > "$work/out" 2> "$work/err"; rc=$?
refused "a folder on standard input"
"$sim" "$work/missing.scn" > "$work/out" 2> "$work/err"; rc=$?
refused "a missing script"
printf '1 end\n' > "$work/locked.scn"
chmod 000 "$work/locked.scn"
if ! cat "$work/locked.scn" > /dev/null 2>&1; then  # root reads it anyway
  "$sim" "$work/locked.scn" > "$work/out" 2> "$work/err"; rc=$?
  refused "an unreadable script"
fi
printf '1 end\n' > "$work/new
line.scn"
"$sim" "$work/new
line.scn" > /dev/null 2> "$work/err"; rc=$?
[ "$rc" -eq 0 ] || fail "a name holding a line feed: exit status $rc"

# A byte-order mark, from a file and from a pipe.
printf 'screen-name "Ann"\n1 show title\n2 end\n' > "$work/plain.scn"
printf '\357\273\277screen-name "Ann"\n1 show title\n2 end\n' > "$work/marked.scn"
"$sim" "$work/plain.scn" > "$work/plain.trace" 2>&1
"$sim" "$work/marked.scn" > "$work/out" 2> "$work/err" || fail "a byte-order mark: $(cat "$work/err")"
cmp -s "$work/out" "$work/plain.trace" || fail "a byte-order mark changes the trace"
cat "$work/marked.scn" | "$sim" > "$work/out" 2> "$work/err" || fail "a byte-order mark piped in"
cmp -s "$work/out" "$work/plain.trace" || fail "a byte-order mark piped in changes the trace"

# A bad last line runs nothing, from a file, redirected or piped.
printf '1 show clock\n2 menu red\n3 flip\n' > "$work/late.scn"
"$sim" "$work/late.scn" > "$work/out" 2> "$work/err"; rc=$?
refused "a bad last line in a file"
"$sim" < "$work/late.scn" > "$work/out" 2> "$work/err"; rc=$?
refused "a bad last line redirected"
cat "$work/late.scn" | "$sim" > "$work/out" 2> "$work/err"; rc=$?
refused "a bad last line piped"
grep -q "line 3:" "$work/err" || fail "the message does not name line 3: $(cat "$work/err")"

# Beyond the first megabytes of a pipe, a bad line stops the run where it is.
awk 'BEGIN { for (i = 1; i <= 60000; i++) printf "%d.000 show scanning   %60s\n", i, "";
             print "60001 flip" }' > "$work/long.scn"
cat "$work/long.scn" | "$sim" > "$work/out" 2> "$work/err"; rc=$?
[ "$rc" -eq 2 ] || fail "a bad line far down a pipe: exit status $rc"
[ "$(wc -l < "$work/err")" -eq 1 ] || fail "a bad line far down a pipe: $(cat "$work/err")"
grep -q "line 60001:" "$work/err" || fail "the message does not name line 60001: $(cat "$work/err")"
grep -q "scanning no" "$work/out" || fail "nothing ran before the bad line far down a pipe"
grep -q " end$" "$work/out" && fail "a run stopped by a bad line ends with end"
# The same from a file runs nothing.
"$sim" "$work/long.scn" > "$work/out" 2> "$work/err"; rc=$?
refused "a bad line far down a file"

# A stream with no line end is not held without bound: a line past what a
# script can mean is refused, from a pipe (before anything runs, or beyond
# the first megabytes) and from a file.
head -c 70000000 /dev/zero | tr '\0' x | "$sim" > "$work/out" 2> "$work/err"; rc=$?
refused "a line of 70 MB piped"
grep -q "line 1: longer than 64 MiB" "$work/err" || fail "a line of 70 MB: $(cat "$work/err")"
{ cat "$work/long.scn" | head -n 60000; head -c 70000000 /dev/zero | tr '\0' x; } |
  "$sim" > "$work/out" 2> "$work/err"; rc=$?
[ "$rc" -eq 2 ] || fail "a line of 70 MB far down a pipe: exit status $rc"
grep -q "line 60001: longer than 64 MiB" "$work/err" || fail "a line of 70 MB far down: $(cat "$work/err")"
{ printf '1 end\n'; head -c 70000000 /dev/zero | tr '\0' x; } > "$work/wide.scn"
"$sim" "$work/wide.scn" > "$work/out" 2> "$work/err"; rc=$?
refused "a line of 70 MB in a file"
rm -f "$work/wide.scn"

# A script past what a check keeps for its run (some megabytes of actions):
# the run takes up the lines after the kept ones where they start, from a
# file and from a pipe (each keeps a different number), with the same trace.
awk 'BEGIN { print "screen-name \"Ann\""; print "1 menu messageidleon"
             for (i = 1; i <= 40000; i++) {
               printf "%d.%03d say \"Bo\" \"%d %0200d\"\n", 2 + i / 100, (i % 100) * 10, i, i
               if (i % 997 == 0) { print "# a comment"; printf "%d.%03d show clock\n", 2 + i / 100, (i % 100) * 10 }
             }
             print "500 show log"; print "501 end" }' > "$work/big.scn"
"$sim" "$work/big.scn" > "$work/big.trace" 2> "$work/err" || fail "a long script from a file: $(cat "$work/err")"
cat "$work/big.scn" | "$sim" > "$work/out" 2> "$work/err" || fail "a long script piped: $(cat "$work/err")"
cmp -s "$work/out" "$work/big.trace" || fail "a long script piped gives another trace than from a file"
[ "$(grep -c ' clock ' "$work/big.trace")" -eq 40 ] || fail "a long script: not every clock shown"
tail -n 1 "$work/big.trace" | grep -q " end$" || fail "a long script does not reach its end"
rm -f "$work/big.scn" "$work/big.trace"

# A script written as it runs: each action runs as soon as its line has come,
# before the next line is written (the trace is waited for, with a bound).
mkfifo "$work/fifo"
"$sim" < "$work/fifo" > "$work/slow.out" 2> "$work/err" &
slow=$!
exec 3> "$work/fifo"
shows() {  # TEXT: waits until the trace holds a line with TEXT; false after a minute
  tries=0
  until grep -q -- "$1" "$work/slow.out"; do
    tries=$((tries + 1))
    [ "$tries" -le 1200 ] || return 1
    sleep 0.05
  done
}
printf 'screen-name "Ann"\n1 show scanning\n' >&3
shows "^1.000 scanning no$" || fail "the first action of a slow pipe did not run before the next line"
printf '2 menu messageidleon\n' >&3
shows "^2.000 scan start$" || fail "an action of a slow pipe did not run before the next line"
printf '300 show scanning\n' >&3
shows "^300.000 scanning yes$" || fail "a late action of a slow pipe did not run before the next line"
printf '301 end\n' >&3
exec 3>&-
wait "$slow" || fail "a slow pipe: exit status $?: $(cat "$work/err")"
printf 'screen-name "Ann"\n1 show scanning\n2 menu messageidleon\n300 show scanning\n301 end\n' > "$work/slow.scn"
"$sim" "$work/slow.scn" | cmp -s - "$work/slow.out" || fail "a slow pipe gives another trace than its file"

"$sim" --help | grep -q "standard input" || fail "--help says nothing of standard input"
"$sim" --help | grep -q "64 MiB" || fail "--help says nothing of the longest line"
exit $failed
