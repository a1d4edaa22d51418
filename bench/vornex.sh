#!/usr/bin/env bash
# One Vornex request is one process: start, load the distribution file, run, answer.
# Times N requests for a 1,000-clause program and a simple query, calling Vornex
# directly with the request in its environment and through lighttpd, and the same
# request answered by swipl from a .qlf file when swipl is installed. Then, with wrk,
# load runs through lighttpd at 64 clients: CGI (a process per request) and FastCGI
# (lighttpd keeps four Vornex processes), LOAD requests each (default 20,000), every
# answer checked; requests per second, median and 99th-percentile latency, errors; the
# memory of the FastCGI processes before and after FASTCGI_REQUESTS more (default 100,000);
# and the latency of one client alone.
#   bash bench/vornex.sh [N] [LOAD] [FASTCGI_REQUESTS]   (needs build/bin/Vornex and quorvel)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/.."
n="${1:-200}"
load="${2:-20000}"
soak="${3:-100000}"
bin="$root/build/bin"
[ -x "$bin/Vornex" ] && [ -x "$bin/quorvel" ] || bash "$root/scripts/build.sh" >/dev/null

run="$(mktemp -d /tmp/vornex-bench.XXXXXX)"
pid=""
stop() { [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; pid=""; }
trap 'stop; rm -rf "$run"' EXIT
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

serve() {  # lighttpd configuration template: started on a free port for the run directory
  port=$((20000 + RANDOM % 40000))
  sed -e "s|@ROOT@|$run|g" -e "s|@PORT@|$port|g" "$1" > "$run/lighttpd.conf"
  lighttpd -D -f "$run/lighttpd.conf" &
  pid=$!
  for _ in $(seq 1 50); do curl -s -o /dev/null "http://127.0.0.1:$port/" && break; sleep 0.1; done
  url="http://127.0.0.1:$port/goProlog?myPrologFile=bench.Prolog&myQuery=%3F-%20fact(500%2C%20X)."
  grep -qF "$expected" <<<"$(curl -s "$url")" || { echo "lighttpd answer is wrong" >&2; exit 1; }
}

# wrk counts as an error every answer that is not the expected one (socket errors and other
# statuses included); a short run first gives the rate, so the timed run holds at least its
# number of requests
cat > "$run/load.lua" <<LUA
local expected, threads = [[$expected]], {}
function setup(thread) table.insert(threads, thread) end
function init(args) wrong = 0 end
function response(status, headers, body)
  if status ~= 200 or not body:find(expected, 1, true) then wrong = wrong + 1 end
end
function done(summary, latency, requests)
  local wrongs = 0
  for _, t in ipairs(threads) do wrongs = wrongs + t:get("wrong") end
  local e = summary.errors
  io.write(string.format("%d requests %.0f req/s median %.3f ms p99 %.3f ms errors %d\\n", summary.requests,
    summary.requests / summary.duration * 1e6, latency:percentile(50) / 1000, latency:percentile(99) / 1000,
    wrongs + e.connect + e.read + e.write + e.timeout))
end
LUA
cpu_ticks() {  # CPU time of lighttpd and its children (a FastCGI process's includes its copies')
  local total=0
  for p in "$pid" $(pgrep -P "$pid"); do total=$((total + $(awk '{ print $14 + $15 + $16 + $17 }' /proc/"$p"/stat))); done
  echo "$total"
}
load_run() {  # label, requests, clients
  local clients="$3" threads=$(( $3 < 4 ? $3 : 4 )) rate seconds before line
  wrk1() { wrk -t"$threads" -c"$clients" -d"$1"s --timeout 30s -s "$run/load.lua" "$url" | grep -E '^[0-9]+ requests'; }
  rate=$(wrk1 2 | awk '{ print $3 }')
  seconds=$(awk -v n="$2" -v r="$rate" 'BEGIN { s = int(n / (r > 0 ? r : 1) * 1.6) + 2; print s }')
  before=$(cpu_ticks)
  line="$(wrk1 "$seconds")"
  printf '%-28s %s, CPU %s ms a request\n' "$1" "$line" \
    "$(awk -v t=$(( $(cpu_ticks) - before )) -v n="${line%% *}" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f", t * 1000 / hz / n }')"
}
vornex_rss() {  # kB of resident memory of the FastCGI processes that lighttpd keeps
  local total=0
  for p in $(pgrep -P "$pid" -f "$run/Vornex"); do total=$((total + $(awk '/^VmRSS/ { print $2 }' /proc/"$p"/status))); done
  echo "$total"
}

if command -v lighttpd >/dev/null && command -v curl >/dev/null; then
  serve "$root/deploy/lighttpd.conf.in"
  # one curl process for all requests, so the figure is the server's, not curl's start-up
  start=$(date +%s%N)
  curl -s $(for _ in $(seq 1 "$n"); do printf '%s ' "$url"; done) >/dev/null
  end=$(date +%s%N)
  awk -v t=$((end - start)) -v n="$n" 'BEGIN { printf "%-34s %8.2f ms\n", "Vornex through lighttpd", t / n / 1e6 }'
  if command -v wrk >/dev/null; then
    load_run "CGI, 64 clients" "$load" 64
    load_run "CGI, 1 client" 1000 1
  fi
  stop
  if command -v wrk >/dev/null; then
    serve "$root/deploy/lighttpd-fastcgi.conf.in"
    load_run "FastCGI, 64 clients" "$load" 64
    load_run "FastCGI, 1 client" 3000 1
    # memory: runs of 10 seconds until the processes have served the soak's requests
    before=$(vornex_rss) served=0 wrong=0
    while [ "$served" -lt "$soak" ]; do
      read -r count _ _ _ _ _ _ _ _ _ _ errors < <(wrk -t4 -c64 -d10s --timeout 30s -s "$run/load.lua" "$url" |
        grep -E '^[0-9]+ requests')
      served=$((served + count)) wrong=$((wrong + errors))
    done
    printf '%-28s %s kB before, %s kB after %s more requests (errors %s)\n' "FastCGI processes' memory" \
      "$before" "$(vornex_rss)" "$served" "$wrong"
    stop
  else
    echo "wrk is not installed (scripts/setup.sh installs it): no load runs"
  fi
fi

if command -v swipl >/dev/null; then
  swipl -q -g "qcompile('$run/program.pl'), halt" >/dev/null 2>&1
  swi() { swipl -q -g "fact(500, X), print(X), nl, halt" -t 'halt(1)' "$run/program.qlf"; }
  [ "$(swi)" = value500 ] || { echo "swipl answer is wrong" >&2; exit 1; }
  ms_per_request "swipl, program from .qlf" swi
else
  echo "swipl is not installed (apt-get install swi-prolog-nox): no comparison"
fi
