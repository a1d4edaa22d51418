#!/usr/bin/env bash
# fuzz-long.sh TARGET SECONDS [libFuzzer flags...]: a long fuzz run of one target built
# by scripts/fuzz.sh, started again after each stop (a timeout, a crash) until SECONDS
# have passed. Runs at low priority, so a busy machine can hold it back for minutes:
# its time limit per input is five minutes. Start it twice to use two cores. Everything lands
# in build-fuzz/long/: each run's log, the executions per run (TARGET-total.txt), and
# for a run that ended in an error its input (found-*) and, for the front end, the
# inputs that led up to it (found-history-*: replay with QUORVEL_FUZZ_REPLAY=FILE).
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
target="$1"; seconds="$2"; shift 2
bin="$root/build-fuzz/bin/fuzz_$target"
corpus="$root/build-fuzz/corpus/$target"
out="$root/build-fuzz/long"
[ -x "$bin" ] || { echo "build the fuzz targets first: bash scripts/fuzz.sh 1" >&2; exit 1; }
mkdir -p "$out" "$corpus"
end=$(( $(date +%s) + seconds ))
n=0
while [ "$(date +%s)" -lt "$end" ]; do
  n=$((n + 1))
  log="$out/$target-$$-$n.log"
  history="$out/history-$target-$$"
  QUORVEL_FUZZ_HISTORY="$history" nice -n 19 "$bin" -max_total_time=$(( end - $(date +%s) )) \
    -timeout=300 -rss_limit_mb=2048 -detect_leaks=0 -reload=0 -print_final_stats=1 \
    -artifact_prefix="$out/found-$target-" "$@" "$corpus" > "$log" 2>&1
  units=$(awk '/stat::number_of_executed_units/ {print $2}' "$log")
  errors=$(grep -c 'ERROR' "$log")
  echo "$(date +%F\ %H:%M) run $n: ${units:-?} executions, $errors errors" >> "$out/$target-total.txt"
  if [ "$errors" -gt 0 ] && [ -e "$history" ]; then mv "$history" "$out/found-history-$target-$$-$n"; fi
done
rm -f "$out/history-$target-$$"
awk '{s += $5} END {print s " executions in all"}' "$out/$target-total.txt"
