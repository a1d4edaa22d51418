#!/usr/bin/env bash
# Runs the benchmark programs on quorvel and, when installed, on SWI-Prolog and
# GNU Prolog in the same run, and prints one table: CPU seconds (user + system)
# and peak memory of each whole process, and our time over each peer's.
#   bash bench/run.sh [QUORVEL]     (default: build/bin/quorvel)
# Each program runs BENCH_RUNS times (default 3) on each system, the systems taking turns, and
# its best time counts, so that a busy machine moves the figures less.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
quorvel="${1:-$here/../build/bin/quorvel}"
[ -x "$quorvel" ] || bash "$here/../scripts/build.sh" >/dev/null
[ -x /usr/bin/time ] || { echo "bench/run.sh needs /usr/bin/time (apt-get install time)" >&2; exit 1; }

# program, goal argument; the classic set first, then programs of other kinds (unification with =,
# retract, type tests, deep backtracking over many clauses), then the memory rows
classic=(nrev:30000 tak:60 fib:40 queens:35 crypt:250 zebra:200 primes:120 qsort:10000 hanoi:300 join:250 deriv:80000 deep:300000)
widened=(rewrite:2000 match:600 sieve:50 meta:1000 parse:10000 puzzle:2000 prover:3000 search:100)
memory=(count:10000000 deep:1000000)
# how memory scales: reclamation in linear time (lp, dr at two sizes), a loop that runs in bounded
# memory, runaway programs stopped by each system's resource error, the database's asserts,
# retracts and a consulted fact table (BENCH_ONLY=scaling runs only these)
scaling=(lp:10000000 lp:20000000 dr:10000000 dr:30000000 loop:100000000
         runaway:term runaway:frames runaway:list
         assert:100000 assert:1000000 db_assert:100000 db_assert:1000000 consult:200000)
nrev_inferences=496  # per run of nrev/2 on 30 elements

out=$(mktemp) mem=$(mktemp) work=$(mktemp -d); trap 'rm -rf "$out" "$mem" "$work"' EXIT

# CPU time (user + system) of a command and everything it waits for, to the millisecond, as the
# shell's `times` gives it for the subshell's children (GNU time prints hundredths, and the deep row
# runs in less than a few), and its peak memory as GNU time gives it.
measure() {  # runs "$@"; prints "seconds peak-MB", or "failed" when the goal did not succeed
  local t m
  # (the memory is matched first: a match sets BASH_REMATCH, which the time's parts are read from)
  # (`times` in the substitution's own shell, not in a pipe's, whose children would be none)
  # (a runaway program ends in an error: its status is not looked at, only its message)
  if t=$({ /usr/bin/time -f '%M' -o "$mem" "${pin[@]}" "$@" > "$out" 2>&1 < /dev/null || [ -n "${any_status:-}" ]; } && times) &&
     t=${t##*$'\n'} &&
     m=$(tail -1 "$mem") && [[ $m =~ ^[0-9]+$ ]] && [[ $t =~ ^([0-9]+)m([0-9.]+)s\ ([0-9]+)m([0-9.]+)s$ ]] &&
     { [ -z "${expect:-}" ] || grep -q -e "$expect" "$out"; }; then
    awk -v um="${BASH_REMATCH[1]}" -v us="${BASH_REMATCH[2]}" -v sm="${BASH_REMATCH[3]}" -v ss="${BASH_REMATCH[4]}" \
      -v m="$m" 'BEGIN { printf "%.3f %.0f", um * 60 + us + sm * 60 + ss, m / 1024 }'
  else
    echo failed
  fi
}
runs=${BENCH_RUNS:-3}
# every run on one processor (BENCH_CPU, default 1), so that the systems' turns fall on the same
# one: this machine's processors are at times unevenly fast
pin=()
command -v taskset > /dev/null && pin=(taskset -c "${BENCH_CPU:-1}")
# the programs are read in the dialect the table has always measured, where the console has the
# choice (it reads .pl files as standard Prolog by default)
native=
case $("$quorvel" --help 2>&1 < /dev/null || true) in *--native*) native=--native ;; esac
run() {  # system program argument
  local file="$here/$2.pl" goal="bench($3)" any_status= yes='^\*\* yes' swi= gnu= swi_stack=()
  if [ "$2" = consult ]; then file=$(fact_file "$3"); fi
  # the deep recursion at ten million levels needs more than SWI-Prolog's default 1 GB of stacks
  if [ "$2" = dr ]; then swi_stack=(--stack-limit=8g); fi
  # a runaway program counts when it ends in the system's message for a full stack or heap
  if [ "$2" = runaway ]; then any_status=1 yes='-- Heap-Stack Overflow --' swi='stack_overflow\|Stack limit' gnu='stack overflow'; fi
  case $1 in
    quorvel) expect=$yes measure sh -c "printf '?- %s.\\n' '$goal' | '$quorvel' $native '$file'" ;;
    swi) expect=$swi measure swipl "${swi_stack[@]}" -q -g "$goal, halt" -t 'halt(1)' "$file" ;;
    # (an exception would leave GNU Prolog at its top level, which ends with status 0 at the end of its input)
    gnu) expect=$gnu measure env GLOBALSZ=1048576 gprolog --init-goal "(catch((consult('$file'), $goal), _, halt(2)) -> halt ; halt(1))" ;;
  esac
}
fact_file() {  # N: a file of N facts fact(I, nameK, V), made once, with a bench/1 that looks up row N
  local f="$work/facts$1.pl"
  [ -f "$f" ] || awk -v n="$1" 'BEGIN { for (i = 1; i <= n; i++) printf "fact(%d, name%d, %d).\n", i, i % 1000, i * 7 % 10007
    print "bench(N) :- fact(N, _, V), V >= 0." }' > "$f"
  echo "$f"
}

systems=(quorvel)
command -v swipl > /dev/null && systems+=(swi)
command -v gprolog > /dev/null && systems+=(gnu)

header() {
  printf '%-14s' "$1"
  for s in "${systems[@]}"; do printf ' %9s' "$s s"; done
  for s in "${systems[@]:1}"; do printf ' %9s' "/$s"; done
  for s in "${systems[@]}"; do printf ' %9s' "$s MB"; done
  printf '\n'
}
row() {  # name:argument; adds the ratios to the named arrays
  local name=${1%%:*} arg=${1##*:} s i
  # the systems take turns, round after round, so that a spell of a slower machine falls on all of
  # them alike; each keeps its least time and its largest memory, and fails when any run failed
  local -a secs mbs
  local k r t m
  for ((k = 0; k < runs; k++)); do
    for ((i = 0; i < ${#systems[@]}; i++)); do
      [ "${secs[i]:-}" = failed ] && continue
      r=$(run "${systems[i]}" "$name" "$arg")
      if [ "$r" = failed ]; then secs[i]=failed mbs[i]=-; continue; fi
      read -r t m <<< "$r"
      if [ -z "${secs[i]:-}" ] || awk -v a="$t" -v b="${secs[i]}" 'BEGIN { exit !(a < b) }'; then secs[i]=$t; fi
      [ "$m" -gt "${mbs[i]:-0}" ] && mbs[i]=$m
    done
  done
  printf '%-14s' "$name $arg"
  for t in "${secs[@]}"; do printf ' %9s' "$t"; done
  for ((i = 1; i < ${#systems[@]}; i++)); do
    local r=-
    if [[ ${secs[0]} != failed && ${secs[i]} != failed ]]; then
      # (to four places for the means, a time below a millisecond taken as one)
      r=$(awk -v a="${secs[0]}" -v b="${secs[i]}" 'BEGIN { if (a < 0.001) a = 0.001; if (b < 0.001) b = 0.001; printf "%.4f", a / b }')
      if [ "$2" = classic ]; then
        ratios[i]+=" $r"
        if [ "$name" != deep ]; then shallow[i]+=" $r"; fi
      fi
      if [ "$2" = widened ]; then wide[i]+=" $r"; fi
      r=$(awk -v r="$r" 'BEGIN { printf "%.2f", r }')
    fi
    printf ' %9s' "$r"
  done
  for m in "${mbs[@]}"; do printf ' %9s' "$m"; done
  printf '\n'
  [ "$name" = nrev ] && [ "${secs[0]}" != failed ] &&
    nrev_lips=$(awk -v k="$arg" -v n=$nrev_inferences -v t="${secs[0]}" 'BEGIN { printf "%.1f", k * n / t / 1e6 }')
  return 0
}

# the geometric mean of each peer's ratios, one line: a label and an array name
mean_row() {
  local -n list=$2
  printf '%-14s' "$1"
  for s in "${systems[@]}"; do printf ' %9s' ''; done
  for ((i = 1; i < ${#systems[@]}; i++)); do
    printf ' %9s' "$(awk -v l="${list[i]:-}" 'BEGIN { n = split(l, r, " "); s = 0; for (k = 1; k <= n; k++) s += log(r[k]); printf n ? "%.2f" : "-", exp(s / n) }')"
  done
  printf '\n'
}

declare -a ratios shallow wide
nrev_lips=-
if [ "${BENCH_ONLY:-}" != scaling ]; then
  header program
  for r in "${classic[@]}"; do row "$r" classic; done
  mean_row 'geometric mean' ratios
  # the deep row's peer times swing with their garbage collectors (SWI-Prolog's by a factor of two
  # or more from machine to machine), and ours is near the clock's resolution: the mean without it
  mean_row 'without deep' shallow
  printf '\nquorvel naive reverse: %s M LIPS (with the repetition loop counted as overhead)\n\n' "$nrev_lips"
  header 'other kinds'
  for r in "${widened[@]}"; do row "$r" widened; done
  mean_row 'geometric mean' wide
  printf '\n'
  header memory
  for r in "${memory[@]}"; do row "$r" memory; done
  printf '\n'
fi
header scaling
for r in "${scaling[@]}"; do row "$r" scaling; done
