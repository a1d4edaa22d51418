#!/usr/bin/env bash
# Builds every fuzz target of tests/fuzz/ into build-fuzz/ with clang and runs each
# one from its seeds for SECONDS (default 10), or for RUNS executions with -runs=N.
#   bash scripts/fuzz.sh [SECONDS | -runs=N] [TARGET...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
limit="${1:-10}"
shift || true
bash "$root/scripts/setup.sh"
dir="$root/build-fuzz"
CXX=clang++ cmake -S "$root/tests/fuzz" -B "$dir" -G Ninja >/dev/null
ninja -C "$dir" >/dev/null
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=($(sed -n 's/^foreach(target \(.*\))$/\1/p' "$root/tests/fuzz/CMakeLists.txt" | tr ' ' '\n' | cut -d: -f1))
case "$limit" in -runs=*) option="$limit" ;; *) option="-max_total_time=$limit" ;; esac
for t in "${targets[@]}"; do
  corpus="$dir/corpus/$t"
  mkdir -p "$corpus"
  echo "fuzz $t ($option)"
  "$dir/$t" "$option" -print_final_stats=1 "$corpus" "$root/tests/fuzz/seeds/$t" 2>&1 |
    grep -E 'stat::number_of_executed_units|ERROR|SUMMARY|Done' || true
  [ "${PIPESTATUS[0]}" -eq 0 ] || { echo "fuzz $t failed"; exit 1; }
done
