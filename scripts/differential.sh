#!/usr/bin/env bash
# Differential test of two builds of the terminal console on random sessions.
#
#   bash scripts/differential.sh BASE NEW [SESSIONS] [SEED]
#
# BASE and NEW are quorvel binaries (or scripts that run one). For each of
# SESSIONS (default 200) sessions, scripts/differential_gen.py writes a program
# and a file of queries; both binaries run `BIN prog.prl < queries` under a 10 s
# timeout with their output capped, and their standard output, standard error
# and exit status are compared. Unbound variables print as heap addresses, so
# the comparison also catches changes in heap layout. Sessions that differ are
# kept, with both outputs, in a directory that is printed; the seed (default:
# from the clock) is printed too, so a run can be repeated. Exits 1 when any
# session differs.
set -uo pipefail

usage() { sed -n '2,14s/^# \{0,1\}//p' "$0" >&2; exit 2; }
if [ $# -lt 2 ] || [ $# -gt 4 ]; then usage; fi
sessions="${3:-200}"
seed="${4:-$(date +%s%N | cut -c1-15)}"
[[ "$sessions" =~ ^[0-9]+$ ]] || usage

here="$(cd "$(dirname "$0")" && pwd)"
limit=10         # seconds per run
cap=200000       # bytes of standard output kept per run

resolve() {      # an executable's absolute path, or nothing
  local p
  p="$(command -v -- "$1" 2>/dev/null)" || return 1
  [ -x "$p" ] || return 1
  (cd "$(dirname "$p")" && echo "$(pwd)/$(basename "$p")")
}
base="$(resolve "$1")" || { echo "differential: not an executable: $1" >&2; exit 2; }
new="$(resolve "$2")" || { echo "differential: not an executable: $2" >&2; exit 2; }

work="$(mktemp -d "${TMPDIR:-/tmp}/differential.XXXXXX")"
echo "differential: $sessions sessions, seed $seed"
echo "  base: $base"
echo "  new:  $new"
python3 "$here/differential_gen.py" "$seed" "$sessions" "$work" || { rm -rf "$work"; exit 2; }

# run BIN DIR TAG: runs BIN in DIR on prog.prl and queries, leaving TAG.out,
# TAG.err and TAG.status there. The file size limit only guards against a
# runaway standard error; standard output is cut at $cap bytes.
run() {
  (
    cd "$2" || exit 2
    ulimit -f 20480
    timeout -k 2 "$limit" "$1" prog.prl < queries 2> "$3.err" | head -c "$cap" > "$3.out"
    echo "${PIPESTATUS[0]}" > "$3.status"
  )
}

timed_out() { [ "$1" = 124 ] || [ "$1" = 137 ]; }

differences=0 timeouts=0 capped=0 erred=0
yes=0 no=0 bindings=0 lines=0
for ((i = 1; i <= sessions; i++)); do
  dir="$work/$(printf '%04d' "$i")"
  run "$base" "$dir" base
  run "$new" "$dir" new
  bs="$(cat "$dir/base.status")" ns="$(cat "$dir/new.status")"
  bsize=$(stat -c %s "$dir/base.out") nsize=$(stat -c %s "$dir/new.out")
  same=1
  if timed_out "$bs" && timed_out "$ns"; then
    # Both ran out of time: they stopped at different points, so the shorter
    # output need only be a prefix of the longer one.
    timeouts=$((timeouts + 1))
    n=$((bsize < nsize ? bsize : nsize))
    cmp -s -n "$n" "$dir/base.out" "$dir/new.out" || same=0
    e1=$(stat -c %s "$dir/base.err") e2=$(stat -c %s "$dir/new.err")
    cmp -s -n "$((e1 < e2 ? e1 : e2))" "$dir/base.err" "$dir/new.err" || same=0
  else
    cmp -s "$dir/base.out" "$dir/new.out" || same=0
    cmp -s "$dir/base.err" "$dir/new.err" || same=0
    if [ "$bsize" -ge "$cap" ] && [ "$nsize" -ge "$cap" ]; then
      # Cut off on both sides: whether the writer saw the pipe close is a race,
      # so the statuses are not compared.
      capped=$((capped + 1))
    elif [ "$bs" != "$ns" ]; then
      same=0
    fi
  fi
  [ -s "$dir/base.err" ] && erred=$((erred + 1))
  # Answers only: the "** yes" that closes the consult is not counted.
  read -r y n b l < <(awk '/^\*\* yes/ && !load {y++} /^\*\* no/ {n++} /^[A-Z_][A-Za-z0-9_]* = / {b++}
                          {load = /^\*\* Loading file/} END {print y+0, n+0, b+0, NR}' "$dir/base.out")
  yes=$((yes + y)) no=$((no + n)) bindings=$((bindings + b)) lines=$((lines + l))
  if [ "$same" = 1 ]; then
    rm -rf "$dir"
  else
    differences=$((differences + 1))
    {
      echo "status: base $bs, new $ns"
      diff "$dir/base.out" "$dir/new.out"
      diff "$dir/base.err" "$dir/new.err" | sed 's/^/stderr: /'
    } > "$dir/diff"
    echo "DIFFERENCE in session $i: $dir"
    head -n 8 "$dir/diff" | sed 's/^/    /'
  fi
done

echo "sessions run:           $sessions"
echo "differences found:      $differences"
echo "answer lines compared:  $((yes + no + bindings)) (** yes: $yes, ** no: $no, bindings: $bindings; $lines output lines)"
echo "timeouts on both sides: $timeouts"
[ "$capped" = 0 ] || echo "output cut at $cap bytes on both sides: $capped"
[ "$erred" = 0 ] || echo "sessions with messages on standard error: $erred"
if [ "$differences" = 0 ]; then
  rm -rf "$work"
  exit 0
fi
echo "kept sessions that differ in $work (each: prog.prl, queries, base.*, new.*, diff);"
echo "regenerate one with: python3 $here/differential_gen.py $seed $sessions DIR --only N"
exit 1
