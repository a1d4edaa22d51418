#!/usr/bin/env bash
# One Vornex request is one process: start, load the distribution file, run, answer.
# Times N requests for a 1,000-clause program and a simple query, calling Vornex
# directly with the request in its environment and through lighttpd, and the same
# request answered by swipl from a .qlf file when swipl is installed.
#   bash bench/vornex.sh [N]      (default 200; needs build/bin/Vornex and quorvel)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/.."
n="${1:-200}"
bin="$root/build/bin"
[ -x "$bin/Vornex" ] && [ -x "$bin/quorvel" ] || bash "$root/scripts/build.sh" >/dev/null

run="$(mktemp -d /tmp/vornex-bench.XXXXXX)"
pid=""
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; rm -rf "$run"' EXIT
mkdir -p "$run/prolog" "$run/data" "$run/www"
cp "$bin/Vornex" "$run/Vornex"
for i in $(seq 1 1000); do echo "fact($i, value$i)."; done > "$run/program.pl"
"$bin/quorvel" --compile "$run/prolog/bench.Prolog" "$run/program.pl" </dev/null >/dev/null
query='?- fact(500, X).'
expected='<yes X="value500" printout="" serial="1" total="1" /> '

ms_per_request() {  # label, command...; runs the command N times: wall and CPU (user + system) ms per run
  local label="$1"
  shift
  local times
  times=$( { TIMEFORMAT='%3R %3U %3S'; time (for _ in $(seq 1 "$n"); do "$@" >/dev/null; done); } 2>&1 )
  awk -v l="$label" -v t="$times" -v n="$n" \
    'BEGIN { split(t, p, " "); printf "%-34s %8.2f ms wall %8.2f ms CPU\n", l, p[1] * 1000 / n, (p[2] + p[3]) * 1000 / n }'
}

direct() {
  REQUEST_METHOD=GET PATH_INFO=/goProlog QUERY_STRING="myPrologFile=bench.Prolog&myQuery=%3F-%20fact(500%2C%20X)." \
    "$run/Vornex"
}
out="$(direct)"
grep -qF "$expected" <<<"$out" || { echo "unexpected answer: $out" >&2; exit 1; }
printf 'requests: %s, program: 1000 clauses, query: %s\n' "$n" "$query"
ms_per_request "Vornex, called directly" direct
ms_per_request "a process that does nothing (true)" /bin/true

if command -v lighttpd >/dev/null && command -v curl >/dev/null; then
  port=$((20000 + RANDOM % 40000))
  sed -e "s|@ROOT@|$run|g" -e "s|@PORT@|$port|g" "$root/deploy/lighttpd.conf.in" > "$run/lighttpd.conf"
  lighttpd -D -f "$run/lighttpd.conf" &
  pid=$!
  for _ in $(seq 1 50); do curl -s -o /dev/null "http://127.0.0.1:$port/" && break; sleep 0.1; done
  url="http://127.0.0.1:$port/goProlog?myPrologFile=bench.Prolog&myQuery=%3F-%20fact(500%2C%20X)."
  grep -qF "$expected" <<<"$(curl -s "$url")" || { echo "lighttpd answer is wrong" >&2; exit 1; }
  # one curl process for all requests, so the figure is the server's, not curl's start-up
  start=$(date +%s%N)
  curl -s $(for _ in $(seq 1 "$n"); do printf '%s ' "$url"; done) >/dev/null
  end=$(date +%s%N)
  awk -v t=$((end - start)) -v n="$n" 'BEGIN { printf "%-34s %8.2f ms\n", "Vornex through lighttpd", t / n / 1e6 }'
fi

if command -v swipl >/dev/null; then
  swipl -q -g "qcompile('$run/program.pl'), halt" >/dev/null 2>&1
  swi() { swipl -q -g "fact(500, X), print(X), nl, halt" -t 'halt(1)' "$run/program.qlf"; }
  [ "$(swi)" = value500 ] || { echo "swipl answer is wrong" >&2; exit 1; }
  ms_per_request "swipl, program from .qlf" swi
else
  echo "swipl is not installed (apt-get install swi-prolog-nox): no comparison"
fi
