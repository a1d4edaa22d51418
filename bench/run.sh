#!/usr/bin/env bash
# Runs the benchmark programs on quorvel and, when they are installed, on
# SWI-Prolog and GNU Prolog in the same run, and prints seconds and logical
# inferences per second (LIPS) for each.
#   bash bench/run.sh [QUORVEL]     (default: build/bin/quorvel)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
quorvel="${1:-$here/../build/bin/quorvel}"
[ -x "$quorvel" ] || bash "$here/../scripts/build.sh" >/dev/null

# name, goal argument, logical inferences of one run (0: not counted)
benchmarks=(
  "nrev 20000 $((20000 * 498))"
  "deep 300000 $((300000 * 4))"
  "count 1000000 $((1000000 * 2))"
  "tak 24 0"
)

seconds() {  # runs "$@" and prints its CPU seconds (user + system); fails when the command fails
  local times
  times=$( { TIMEFORMAT='%3U %3S'; time "$@" > /tmp/quorvel-bench.out 2>&1; } 2>&1 ) ||
    { echo "failed: $*" >&2; cat /tmp/quorvel-bench.out >&2; return 1; }
  awk -v t="$times" 'BEGIN { split(t, p, " "); printf "%.3f", p[1] + p[2] }'
}

quorvel_check() {
  local out
  out=$(printf '?- bench(%s).\n' "$2" | "$quorvel" "$here/$1.pl") && grep -q '^\*\* yes' <<< "$out"
}
swi() { swipl -q -g "bench($2), halt" -t 'halt(1)' "$here/$1.pl"; }
gnu() { GLOBALSZ=1048576 gprolog --init-goal "consult('$here/$1.pl'), bench($2), halt" ; }

printf '%-8s %-10s %10s %14s\n' benchmark system seconds LIPS
for row in "${benchmarks[@]}"; do
  read -r name arg inferences <<< "$row"
  for system in quorvel swi gnu; do
    case $system in
      quorvel) cmd=(quorvel_check "$name" "$arg") ;;
      swi) command -v swipl > /dev/null || continue; cmd=(swi "$name" "$arg") ;;
      gnu) command -v gprolog > /dev/null || continue; cmd=(gnu "$name" "$arg") ;;
    esac
    if t=$(seconds "${cmd[@]}"); then
      lips="-"
      [ "$inferences" != 0 ] && lips=$(awk -v n="$inferences" -v t="$t" 'BEGIN { printf "%.0f", n / t }')
      printf '%-8s %-10s %10.3f %14s\n' "$name" "$system" "$t" "$lips"
    else
      printf '%-8s %-10s %10s %14s\n' "$name" "$system" failed -
    fi
  done
done
