# This build beside another in one run, in turns: sourced by the benchmark
# scripts that take a second build (start_turns.sh, sim_day.sh, sim_stall.sh,
# sim_stream.sh). The two take turns, the order swapped each turn, so that
# both meet the same moments of a busy, shared machine; the median of the
# turn-by-turn ratios is the figure to read, since a best against a best
# depends on which build met the quiet moment.
#
#   . "$(dirname "$0")/turns.sh"
#   turn_measure() { ...; }   # turn_measure this|other: measures one build once
#                             # and prints what it found
#   turn_done() { ...; }      # turn_done TURN THIS OTHER: what each printed
#   turns N [solo]            # N turns, this build first in the odd ones;
#                             # solo: this build alone
#
# and, for the figures, median, least and most of a list of numbers, and
# need_build PATH WHAT, which ends the script when PATH is no program.

need_build() {  # PATH WHAT
  [ -x "$1" ] || { echo "no $2 at $1: build it first" >&2; exit 1; }
}

turns() {  # N [solo]
  _turn=1
  while [ "$_turn" -le "$1" ]; do
    # (An assignment keeps the status of a failed measure, which a pipe would lose.)
    if [ "${2:-}" = solo ]; then
      _this=$(turn_measure this); _other=
    elif [ $((_turn % 2)) -eq 1 ]; then
      _this=$(turn_measure this); _other=$(turn_measure other)
    else
      _other=$(turn_measure other); _this=$(turn_measure this)
    fi
    turn_done "$_turn" "$_this" "$_other"
    _turn=$((_turn + 1))
  done
}

# median LIST: the middle one (the mean of the two middle ones) of numbers.
median() { echo "$@" | tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 } END {
  if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
least() { echo "$@" | tr ' ' '\n' | sed '/^$/d' | sort -g | head -1; }
most() { echo "$@" | tr ' ' '\n' | sed '/^$/d' | sort -g | tail -1; }
