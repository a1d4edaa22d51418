#!/usr/bin/env bash
# Runs each program here in SWI-Prolog and in the terminal console (standard mode, by the
# extension) and counts those whose output is the same; the console's own lines are left out.
set -u
quorvel="$1"
cd "$(dirname "$0")"
same=0 total=0
for program in *.pl; do
  total=$((total + 1))
  if cmp -s <(swipl -q -g halt "$program" 2>&1) <("$quorvel" "$program" < /dev/null 2>&1 | grep -v '^\*\* '); then
    same=$((same + 1))
  else
    echo "differs: $program"
  fi
done
echo "$same of $total programs answer as SWI-Prolog does"
