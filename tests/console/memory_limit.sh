#!/usr/bin/env bash
# The console and Vornex start under a limited address space (ulimit -v, as hosting
# set-ups and Apache's RLimitMEM set it), answer, stop a runaway program with its
# overflow message and answer the next query.
#   memory_limit.sh QUORVEL VORNEX
set -u
quorvel="$1" vornex="$2"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
. "$(dirname "$0")/../check.sh"
limit=2000000  # KB

printf 'loop(X) :- loop(f(X)).\nr(N) :- M is N + 1, r(M), true.\np(1).\np(2).\n' > "$tmp/t.pl"
printf '?- X = 1.\n?- loop(a).\n?- r(0).\n?- p(Y).\n' |
  (ulimit -v "$limit" && exec "$quorvel" "$tmp/t.pl") > "$tmp/out" 2>&1
check "console answers under the limit" grep -q '^X = 1$' "$tmp/out"
check "runaway programs end in the overflow message" [ "$(grep -c -- '-- Heap-Stack Overflow --' "$tmp/out")" -ge 2 ]
check "the next query answers" grep -q '^Y = 2$' "$tmp/out"

mkdir -p "$tmp/web/prolog"
cp "$vornex" "$tmp/web/Vornex"
"$quorvel" --compile "$tmp/web/prolog/t.Prolog" "$tmp/t.pl" < /dev/null > /dev/null 2>&1
(cd "$tmp/web" && ulimit -v "$limit" &&
  REQUEST_METHOD=GET PATH_INFO=/goProlog SCRIPT_NAME=/Vornex QUERY_STRING='myPrologFile=t.Prolog&myQuery=%3F-%20p(X).' \
  exec ./Vornex) > "$tmp/web.out" 2>&1
check "Vornex status under the limit" [ $? -eq 0 ]
check "Vornex answers under the limit" grep -q '<yes X="2" printout="" serial="2" total="2" />' "$tmp/web.out"
[ "$failed" -eq 0 ] || cat "$tmp/out" "$tmp/web.out"
exit "$failed"
