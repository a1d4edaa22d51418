#!/usr/bin/env bash
# Builds every fuzz target (clang, libFuzzer, ASan, UBSan) in build-fuzz/ and runs each
# over its seed corpus for the given seconds (default 60); a crash fails the script.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
dir="$root/build-fuzz"
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$dir" -G Ninja -DQUORVEL_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
ninja -C "$dir" ${QUORVEL_JOBS:+-j"$QUORVEL_JOBS"}
while read -r target; do
  [ -n "$target" ] || continue
  corpus="$dir/corpus/$target"
  mkdir -p "$corpus"
  if [ -x "$dir/bin/fuzz_${target}_seeds" ]; then "$dir/bin/fuzz_${target}_seeds" "$corpus"; fi
  echo "== fuzz_$target for ${seconds}s"
  log="$dir/fuzz-$target.log"
  if ! "$dir/bin/fuzz_$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$dir/crash-$target-" "$corpus" > "$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "fuzz_$target failed; the input is in $dir/crash-$target-*" >&2
    exit 1
  fi
  grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units)' "$log" || true
done < "$dir/fuzz-targets.txt"
