#!/usr/bin/env bash
# Times two builds of quorvel against each other on the benchmark programs, run alternately on
# one processor: a busy or unevenly fast machine then slows both alike, which single runs of
# bench/run.sh cannot promise. Prints each program's least CPU time (task-clock, in ms) for
# each build over the rounds, the second build's over the first's, the median of the second's
# time over the first's in each round, and the geometric means of both ratios.
#   bash bench/compare.sh FIRST SECOND [ROUNDS] [PROGRAM:ARGUMENT ...]
# ROUNDS defaults to 8; the order of the two builds alternates from round to round.
# CPU picks the processor (default 1). Needs perf (apt-get install linux-perf).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
[ $# -ge 2 ] || { sed -n '2,9p' "$0" >&2; exit 2; }
first=$1 second=$2 rounds=${3:-8}
shift $(($# < 3 ? $# : 3))
command -v perf > /dev/null || { echo "bench/compare.sh needs perf (apt-get install linux-perf)" >&2; exit 1; }
[ $# -gt 0 ] || set -- nrev:20000 tak:40 fib:30 queens:24 crypt:200 zebra:100 primes:80 qsort:6000 hanoi:300 join:150 deriv:50000
query=$(mktemp); trap 'rm -f "$query"' EXIT

once() {  # build program: milliseconds of task-clock for one run
  local native=()  # (the dialect bench/run.sh measures, where the build has the choice)
  case $("$1" --help 2>&1 < /dev/null || true) in *--native*) native=(--native) ;; esac
  perf stat -x, -e task-clock taskset -c "${CPU:-1}" "$1" "${native[@]}" "$here/$2.pl" < "$query" 2>&1 > /dev/null |
    awk -F, '/task-clock/ { print $1 }'
}
least() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }

logs=0 medianLogs=0 n=0
for entry in "$@"; do
  program=${entry%%:*} argument=${entry##*:}
  printf '?- bench(%s).\n' "$argument" > "$query"
  a= b= ratios=
  for ((k = 0; k < rounds; k++)); do
    if ((k % 2 == 0)); then
      ta=$(once "$first" "$program"); tb=$(once "$second" "$program")
    else
      tb=$(once "$second" "$program"); ta=$(once "$first" "$program")
    fi
    a=$(least "$a" "$ta"); b=$(least "$b" "$tb")
    ratios+="$(awk -v a="$ta" -v b="$tb" 'BEGIN { print b / a }') "
  done
  ratio=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", b / a }')
  # the median of the rounds' own ratios: the two runs of a round fall in the same spell of the
  # machine, so it moves less than the least times when the machine's speed drifts for minutes
  median=$(printf '%s\n' $ratios | sort -g | awk '{ r[NR] = $1 } END { printf "%.3f", NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2 }')
  logs=$(awk -v s="$logs" -v r="$ratio" 'BEGIN { print s + log(r) }')
  medianLogs=$(awk -v s="$medianLogs" -v r="$median" 'BEGIN { print s + log(r) }')
  n=$((n + 1))
  printf '%-14s %9.1f %9.1f %7s %7s\n' "$program $argument" "$a" "$b" "$ratio" "$median"
done
awk -v s="$logs" -v m="$medianLogs" -v n="$n" 'BEGIN { printf "geometric mean %25.3f %7.3f\n", exp(s / n), exp(m / n) }'
