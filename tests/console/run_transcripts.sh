#!/usr/bin/env bash
# Runs each NAME.in through the terminal console (with the arguments in NAME.args,
# if any) and compares standard output, standard error and the exit status with
# NAME.out, NAME.err and NAME.status (missing files mean empty output, status 0).
set -u
quorvel="$1"
passed=0 failed=0
for input in *.in; do
  name="${input%.in}"
  args=()
  [ -f "$name.args" ] && read -r -a args < "$name.args"
  out=$(mktemp) err=$(mktemp)
  "$quorvel" "${args[@]}" < "$input" > "$out" 2> "$err"
  status=$?
  ok=1
  same() { if [ -f "$1" ]; then cmp -s "$1" "$2"; else [ ! -s "$2" ]; fi; }
  same "$name.out" "$out" || ok=0
  same "$name.err" "$err" || ok=0
  expected_status=0
  [ -f "$name.status" ] && expected_status=$(cat "$name.status")
  [ "$status" = "$expected_status" ] || ok=0
  if [ $ok = 1 ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $name (status $status, expected $expected_status)"
    diff -u "${name}.out" "$out" 2>/dev/null | head -20
    diff -u "${name}.err" "$err" 2>/dev/null | head -20
  fi
  rm -f "$out" "$err"
done
echo "$passed passed, $failed failed"
[ $failed = 0 ]
