#!/usr/bin/env bash
# Database scaling: each program at N and 2N clauses; a ratio near 2 means linear time.
#   bash bench/db.sh [QUORVEL] [N]     (defaults: build/bin/quorvel, 50000)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
quorvel="${1:-$here/../build/bin/quorvel}"
n="${2:-50000}"
[ -x "$quorvel" ] || bash "$here/../scripts/build.sh" >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

seconds() {  # CPU seconds of "$@"; fails unless the run answers "** yes"
  local times
  times=$( { TIMEFORMAT='%3U %3S'; time "$@" > "$work/out" 2>&1; } 2>&1 )
  grep -q '^\*\* yes' "$work/out" || { echo "failed: $*" >&2; cat "$work/out" >&2; return 1; }
  awk -v t="$times" 'BEGIN { split(t, p, " "); printf "%.3f", p[1] + p[2] }'
}
run_program() { printf '?- bench(%s).\n' "$2" | "$quorvel" "$here/$1.pl"; }
run_consult() {  # consults N facts, then looks up the last one by its first argument
  awk -v n="$2" 'BEGIN { for (i = 1; i <= n; i++) printf "fact(%d, %d).\n", i, i }' > "$work/facts.pl"
  printf '?- fact(%s, X), predicateNAC(fact, 2, %s).\n' "$2" "$2" | "$quorvel" "$work/facts.pl"
}

printf '%-12s %10s %10s %10s %8s\n' program N "seconds" "at 2N" ratio
for program in db_assert db_asserta db_front db_middle db_lookup db_count consult; do
  if [ "$program" = consult ]; then cmd=run_consult; else cmd=run_program; fi
  t1=$(seconds "$cmd" "$program" "$n")
  t2=$(seconds "$cmd" "$program" $((n * 2)))
  ratio=$(awk -v a="$t1" -v b="$t2" 'BEGIN { printf "%.2f", (a > 0 ? b / a : 0) }')
  printf '%-12s %10d %10.3f %10.3f %8s\n' "$program" "$n" "$t1" "$t2" "$ratio"
done
