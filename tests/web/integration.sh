#!/usr/bin/env bash
# Vornex behind a real lighttpd on a free loopback port, started per request (CGI) and kept
# (FastCGI): the same GET, POST and JSON requests to
# "/goProlog", 50 at once, a looping query stopped by the time limit; under FastCGI
# isolation between requests and a store limit. (browser.sh drives the pages.)
#   integration.sh VORNEX QUORVEL SOURCE_DIR
set -uo pipefail
vornex="$1" quorvel="$2" src="$3"
command -v lighttpd >/dev/null || { echo "lighttpd is not installed (scripts/setup.sh installs it)"; exit 1; }
command -v curl >/dev/null || { echo "curl is not installed (scripts/setup.sh installs it)"; exit 1; }

run="$(mktemp -d /tmp/vornex-it.XXXXXX)"
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$run"
}
trap cleanup EXIT
mkdir -p "$run/prolog" "$run/data" "$run/www" "$run/out"
cp "$vornex" "$run/Vornex"
cp "$src/deploy/www/"* "$run/www/"
"$quorvel" --compile "$run/prolog/service.Prolog" "$src/tests/web/service.pl" </dev/null >/dev/null || exit 1
"$quorvel" --compile "$run/prolog/demo.Prolog" "$src/deploy/demo.pl" </dev/null >/dev/null || exit 1
"$quorvel" --compile "$run/prolog/library.Prolog" "$src/tests/web/library_use.pl" </dev/null >/dev/null || exit 1

. "$src/tests/web/lighttpd.sh"
extra_config() {
  # a short time limit only for the request that asks for it (the others may be slow under sanitizers)
  echo '$HTTP["querystring"] =~ "shortLimit=1" { setenv.add-environment = ("VORNEX_TIME_LIMIT" => "1") }'
  echo 'setenv.add-environment += ("VORNEX_ALLOWED_ORIGINS" => "http://allowed.test")'
}
stop_server() {
  kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  pid=""
}

failures=0
check() {  # name, expected body, curl arguments...
  local name="$1" expected="$2"
  shift 2
  local got
  got="$(curl -s "$@"; printf x)"
  got="${got%x}"
  if [ "$got" != "$expected" ]; then
    echo "FAIL $name"
    printf '  expected: %q\n  got:      %q\n' "$expected" "$got"
    failures=$((failures + 1))
  fi
}
get() { check "$1" "$2" --get "$base/goProlog" --data-urlencode "myPrologFile=${4:-service.Prolog}" --data-urlencode "myQuery=$3" ${5:+--data-urlencode "onlyPrintout=$5"}; }
post() { check "$1" "$2" "$base/goProlog" --data-urlencode "myPrologFile=${4:-service.Prolog}" --data-urlencode "myQuery=$3" ${5:+--data-urlencode "onlyPrintout=$5"}; }
err() { printf '<error errorMsg="%s" />' "$1"; }
CRLF=$'\r\n'

# The same requests, answered the same, by Vornex started per request (CGI) and kept
# by lighttpd (FastCGI).
request_table() {
  get "two solutions" "<yes X=\"a\" printout=\"\" serial=\"1\" total=\"2\" /> $CRLF<yes X=\"b\" printout=\"\" serial=\"2\" total=\"2\" /> $CRLF" '?- member(X, [a, b]).'
  post "two solutions by POST" "<yes X=\"a\" printout=\"\" serial=\"1\" total=\"2\" /> $CRLF<yes X=\"b\" printout=\"\" serial=\"2\" total=\"2\" /> $CRLF" '?- member(X, [a, b]).'
  get "no solution" "<no />" '?- member(c, [a, b]).'
  get "library predicates in the file" "<yes P=\"[ab - 2, c - 1]\" printout=\"\" serial=\"1\" total=\"1\" /> $CRLF" \
    '?- lengths([ab, c], P).' library.Prolog
  get "bare clause" "$(err 'member(a, [a]) does not begin with ?-')" 'member(a, [a]).'
  get "no full stop" "$(err 'The query is not ended with a period')" '?- member(X, [a. b])'
  get "number point ends the query" "<yes X=\"1\" printout=\"\" serial=\"1\" total=\"1\" /> $CRLF" '?- X = 1.5, member(Y, [a]).'
  get "blanks outside groups dropped" "<yes X=\"'a b'\" printout=\"\" serial=\"1\" total=\"1\" /> $CRLF" "?- X = 'a b' ."
  post "printout only" "hi$CRLF$CRLF" '?- hello.' service.Prolog YES
  post "printout only y is not yes" "<yes  printout=\"hi\" serial=\"1\" total=\"1\" /> $CRLF" '?- hello.' service.Prolog y
  post "no tag in printout" "no_tag$CRLF$CRLF" '?- tricky.' service.Prolog true
  get "quoted file name" "<yes X=\"a\" printout=\"\" serial=\"1\" total=\"1\" /> $CRLF" '?- member(X, [a]).' "'service.Prolog'"
  get "file name with a path" "$(err '../prolog/service.Prolog does not exit.')" '?- member(X, [a]).' '../prolog/service.Prolog'
  get "absolute file name" "$(err '/etc/passwd does not exit.')" '?- member(X, [a]).' '/etc/passwd'
  check "time limit" "$(err 'Error: the query ran out of time')" --get "$base/goProlog" --data-urlencode "myPrologFile=service.Prolog" \
    --data-urlencode "myQuery=?- loop." --data-urlencode "shortLimit=1"
  get "ampersand without reference" "$(err 'myQuery holds an & that begins no character reference')" "?- X = 'a&b'."
  headers="$(curl -s -D - -o /dev/null --get "$base/goProlog" --data-urlencode 'myPrologFile=service.Prolog' --data-urlencode 'myQuery=?- hello.')"
  for h in "X-Content-Type-Options: nosniff" "Cache-Control: no-store" "Content-Security-Policy: default-src 'none'; sandbox"; do
    grep -qF "$h" <<<"$headers" || { echo "FAIL header $h missing"; failures=$((failures + 1)); }
  done

  # JSON answers: status and body (the run's time left out)
  jget() {  # name, expected "status body", query, extra curl arguments...
    local name="$1" expected="$2" query="$3"
    shift 3
    local got
    got="$(curl -s -w ' %{http_code}' --get "$base/goProlog" --data-urlencode "format=json" \
      --data-urlencode "myPrologFile=${jfile:-service.Prolog}" --data-urlencode "myQuery=$query" "$@" | sed -E 's/,"time_ms":[0-9.e+-]+//')"
    got="${got##* } ${got% *}"
    [ "$got" = "$expected" ] || { echo "FAIL json $name"; printf '  expected: %s\n  got:      %s\n' "$expected" "$got"; failures=$((failures + 1)); }
  }
  jget "solutions" '200 {"ok":true,"answers":[{"X":"a"},{"X":"b"}],"printout":"","total":2,"more":false}' '?- member(X, [a, b]).'
  jget "paging" '200 {"ok":true,"answers":[{"X":"b"}],"printout":"","total":1,"more":true}' '?- member(X, [a, b, c]).' \
    --data-urlencode limit=1 --data-urlencode offset=1
  jget "printout of a failing query" '200 {"ok":false,"answers":[],"printout":"hi\r\n","total":0,"more":false}' '?- hello, fail.'
  jget "syntax error" '400 {"ok":false,"error":{"message":"Error: parentheses are needed","kind":"syntax"}}' '?- foo bar baz.'
  jfile=none.Prolog jget "missing file" '404 {"ok":false,"error":{"message":"none.Prolog does not exit.","kind":"file"}}' '?- a.'
  jget "time limit" '503 {"ok":false,"error":{"message":"Error: the query ran out of time","kind":"time_limit"}}' '?- loop.' \
    --data-urlencode shortLimit=1
  cors="$(curl -s -D - -o /dev/null -X OPTIONS -H 'Origin: http://allowed.test' "$base/goProlog")"
  grep -qF "Access-Control-Allow-Origin: http://allowed.test" <<<"$cors" || { echo "FAIL preflight of a listed origin"; failures=$((failures + 1)); }
  refused="$(curl -s -o /dev/null -w '%{http_code}' -X OPTIONS -H 'Origin: http://other.test' "$base/goProlog")"
  [ "$refused" = 403 ] || { echo "FAIL preflight of another origin: $refused"; failures=$((failures + 1)); }

  # 50 requests at once, each with its own answer
  for i in $(seq 1 50); do
    curl -s --get "$base/goProlog" --data-urlencode "myPrologFile=service.Prolog" \
      --data-urlencode "myQuery=?- member(X, [n$i, m$i])." > "$run/out/$i" &
  done
  wait_curls() { for j in $(jobs -p); do [ "$j" != "$pid" ] && wait "$j"; done; }
  wait_curls
  for i in $(seq 1 50); do
    expected="<yes X=\"n$i\" printout=\"\" serial=\"1\" total=\"2\" /> $CRLF<yes X=\"m$i\" printout=\"\" serial=\"2\" total=\"2\" /> $CRLF"
    [ "$(cat "$run/out/$i"; printf x)" = "${expected}x" ] || { echo "FAIL parallel request $i"; failures=$((failures + 1)); }
  done

}

start_lighttpd "$src/deploy/lighttpd.conf.in"
request_table
stop_server

# the program checks its own file name, found through its real path
cp "$vornex" "$run/Other"
ln -s "$run/Other" "$run/vornex.exe"
for program in "$run/Other" "$run/vornex.exe"; do
  got="$(REQUEST_METHOD=GET PATH_INFO=/goProlog QUERY_STRING='myPrologFile=service.Prolog&myQuery=%3F-%20hello.' "$program")"
  grep -qF "$(err 'wrong file name, please use Vornex.exe')" <<<"$got" || { echo "FAIL own name $program"; failures=$((failures + 1)); }
done

start_lighttpd "$src/deploy/lighttpd-fastcgi.conf.in"
request_table
# nothing one request asserts or binds is seen by the next
check "assert in one request" "<yes  printout=\"\" serial=\"1\" total=\"1\" /> $CRLF" --get "$base/goProlog" \
  --data-urlencode "myPrologFile=service.Prolog" --data-urlencode "myQuery=?- assert(member(kept, [])), member(kept, [])."
for i in 1 2 3 4 5 6; do  # every process of the pool
  get "not seen by the next ($i)" "<no />" '?- member(kept, []).'
done
# a looping query is answered by the time limit while the next requests are served
curl -s --get "$base/goProlog" --data-urlencode "myPrologFile=service.Prolog" --data-urlencode "myQuery=?- loop." \
  --data-urlencode "shortLimit=1" > "$run/out/loop" &
looping=$!
sleep 0.2
get "served beside a looping query" "<no />" '?- member(c, [a, b]).'
wait "$looping"
[ "$(cat "$run/out/loop")" = "$(err 'Error: the query ran out of time')" ] || { echo "FAIL looping query under FastCGI"; failures=$((failures + 1)); }
get "served after a looping query" "<no />" '?- member(c, [a, b]).'
# a copy that stops answering is stopped at the time limit and two seconds, one that dies at once;
# the process answers for both and goes on
copies() { for p in $(pgrep -P "$pid"); do pgrep -P "$p"; done; }
for signal in STOP KILL; do
  curl -s --get "$base/goProlog" --data-urlencode "myPrologFile=service.Prolog" --data-urlencode "format=json" \
    --data-urlencode "myQuery=?- loop." --data-urlencode "shortLimit=1" > "$run/out/$signal" &
  copy_request=$!
  for i in $(seq 1 50); do [ -n "$(copies)" ] && break; sleep 0.05; done
  for c in $(copies); do kill -"$signal" "$c"; done
  wait "$copy_request"
done
[ "$(cat "$run/out/STOP")" = '{"ok":false,"error":{"message":"Error: the query ran out of time","kind":"time_limit"}}' ] ||
  { echo "FAIL a stopped copy: $(cat "$run/out/STOP")"; failures=$((failures + 1)); }
[ "$(cat "$run/out/KILL")" = '{"ok":false,"error":{"message":"the query ended without an answer","kind":"run"}}' ] ||
  { echo "FAIL a copy that died: $(cat "$run/out/KILL")"; failures=$((failures + 1)); }
get "a store limit is answered" "$(err 'Error: the answers and printout of the query are longer than 10485760 bytes')" '?- repeat.'
get "and the next request served" "<no />" '?- member(c, [a, b]).'
stop_server
# the processes end with the server
for i in $(seq 1 40); do pgrep -f "$run/Vornex" >/dev/null || break; sleep 0.1; done
if pgrep -f "$run/Vornex" >/dev/null; then echo "FAIL FastCGI processes outlive the server"; failures=$((failures + 1)); fi

[ "$failures" -eq 0 ] && echo "integration: all passed"
exit "$failures"
