#!/usr/bin/env bash
# Instructions executed by each benchmark program at a small size, counted by valgrind: unlike
# times, the counts do not move with the load of the machine, so two builds compare exactly.
#   bash bench/instructions.sh [QUORVEL] [BASELINE]     (default: build/bin/quorvel)
# With a baseline it prints both counts, their ratio and the geometric mean of the ratios.
# Needs valgrind (apt-get install valgrind).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
quorvel="${1:-$here/../build/bin/quorvel}"
baseline="${2:-}"
command -v valgrind > /dev/null || { echo "bench/instructions.sh needs valgrind (apt-get install valgrind)" >&2; exit 1; }
query=$(mktemp); trap 'rm -f "$query"' EXIT
count() {  # instructions of one run of bench(<size>) in <program>.pl
  printf '?- bench(%s).\n' "$3" > "$query"
  local native=()  # (the dialect bench/run.sh measures, where the build has the choice)
  case $("$1" --help 2>&1 < /dev/null || true) in *--native*) native=(--native) ;; esac
  valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null "$1" "${native[@]}" "$here/$2.pl" < "$query" 2>&1 >/dev/null |
    awk '/I +refs/ { gsub(",", "", $NF); print $NF }'
}
sizes=(nrev:3000 tak:6 fib:4 queens:4 crypt:25 zebra:20 primes:12 qsort:1000 hanoi:30 join:25 deriv:8000 deep:30000
       rewrite:200 match:60 sieve:5 meta:100 parse:1000 puzzle:200 prover:300 search:10)
logs=0 n=0
for entry in "${sizes[@]}"; do
  program=${entry%%:*} size=${entry##*:}
  ours=$(count "$quorvel" "$program" "$size")
  if [ -z "$baseline" ]; then
    printf '%-8s %14d\n' "$program" "$ours"
    continue
  fi
  theirs=$(count "$baseline" "$program" "$size")
  ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.3f", a / b }')
  logs=$(awk -v s="$logs" -v r="$ratio" 'BEGIN { print s + log(r) }')
  n=$((n + 1))
  printf '%-8s %14d %14d %7s\n' "$program" "$ours" "$theirs" "$ratio"
done
if [ -n "$baseline" ]; then awk -v s="$logs" -v n="$n" 'BEGIN { printf "geometric mean %.3f\n", exp(s / n) }'; fi
