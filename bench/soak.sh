#!/usr/bin/env bash
# A long session: QUERIES queries in one console, each making new quoted texts,
# numbers and atoms. Prints the peak memory of a session a tenth as long and of the
# whole one (flat memory: the same peak) and fails on any message.
#   bash bench/soak.sh [QUERIES] [QUORVEL]     (defaults: 200000, build/bin/quorvel)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
total="${1:-200000}"
quorvel="${2:-$here/../build/bin/quorvel}"
[ -x "$quorvel" ] || bash "$here/../scripts/build.sh" >/dev/null

queries() {  # $1 queries, each with a new quoted text, a new number and a new atom
  awk -v n="$1" 'BEGIN {
    print "keep(\x27kept text\x27, 1.25, kept_atom)."
    for (i = 1; i <= n; i++)
      printf "?- X = \x27text %d\x27, Y is %d / 7, name(A, [a, %c, %c, %c, %c]), atomic2SQ(Y, S).\n", i, i, 97 + i % 26, 97 + int(i / 26) % 26, 97 + int(i / 676) % 26, 97 + int(i / 17576) % 26
    print "?- keep(T, N, A)."
  }'
}

printf '%10s %12s %10s\n' queries "peak KiB" seconds
for n in $((total / 10)) "$total"; do
  out=$(mktemp) err=$(mktemp) stats=$(mktemp)
  queries "$n" > "$out.in"
  /usr/bin/time -f '%M %e' -o "$stats" "$quorvel" < "$out.in" > "$out" 2> "$err" || true
  if [ -s "$err" ]; then echo "messages after $n queries:" >&2; head -3 "$err" >&2; exit 1; fi
  grep -q "^T = 'kept text'" "$out" || { echo "the stored clause was lost" >&2; exit 1; }
  [ "$(grep -c '^\*\* yes' "$out")" -eq $((n + 1)) ] || { echo "not every query answered" >&2; exit 1; }
  read -r kib secs < "$stats"
  printf '%10d %12d %10s\n' "$n" "$kib" "$secs"
  rm -f "$out" "$out.in" "$err" "$stats"
done
