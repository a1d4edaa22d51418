#!/usr/bin/env bash
# Vornex behind a real lighttpd on a free loopback port: GET and POST requests to
# "/goProlog", 50 at once, a looping query stopped by the time limit, and (when
# chromium is installed) the demo page in a headless browser.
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

for attempt in $(seq 1 20); do
  port=$((20000 + RANDOM % 40000))
  sed -e "s|@ROOT@|$run|g" -e "s|@PORT@|$port|g" "$src/deploy/lighttpd.conf.in" > "$run/lighttpd.conf"
  # a short time limit only for the request that asks for it (the others may be slow under sanitizers)
  echo '$HTTP["querystring"] =~ "shortLimit=1" { setenv.add-environment = ("VORNEX_TIME_LIMIT" => "1") }' >> "$run/lighttpd.conf"
  lighttpd -D -f "$run/lighttpd.conf" 2>>"$run/start.log" &
  pid=$!
  for i in $(seq 1 50); do
    curl -s -o /dev/null "http://127.0.0.1:$port/" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if curl -s -o /dev/null "http://127.0.0.1:$port/"; then break; fi
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; pid=""
done
[ -n "$pid" ] || { echo "lighttpd did not start"; cat "$run/start.log"; exit 1; }
base="http://127.0.0.1:$port"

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

get "two solutions" "<yes X=\"a\" printout=\"\" serial=\"1\" total=\"2\" /> $CRLF<yes X=\"b\" printout=\"\" serial=\"2\" total=\"2\" /> $CRLF" '?- member(X, [a, b]).'
post "two solutions by POST" "<yes X=\"a\" printout=\"\" serial=\"1\" total=\"2\" /> $CRLF<yes X=\"b\" printout=\"\" serial=\"2\" total=\"2\" /> $CRLF" '?- member(X, [a, b]).'
get "no solution" "<no />" '?- member(c, [a, b]).'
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

# the program checks its own file name, found through its real path
cp "$vornex" "$run/Other"
ln -s "$run/Other" "$run/vornex.exe"
for program in "$run/Other" "$run/vornex.exe"; do
  got="$(REQUEST_METHOD=GET PATH_INFO=/goProlog QUERY_STRING='myPrologFile=service.Prolog&myQuery=%3F-%20hello.' "$program")"
  grep -qF "$(err 'wrong file name, please use Vornex.exe')" <<<"$got" || { echo "FAIL own name $program"; failures=$((failures + 1)); }
done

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

# the page in a real browser: the query from the address runs and its answers are rendered
browser="$(command -v chromium || command -v chromium-browser || true)"
if [ -n "$browser" ]; then
  url="$base/?myPrologFile=demo.Prolog&myQuery=%3F-%20grandparent(tom%2C%20X)."
  dom="$(timeout 60 "$browser" --headless --no-sandbox --disable-gpu --user-data-dir="$run/chrome" \
    --virtual-time-budget=10000 --dump-dom "$url" 2>/dev/null)"
  for want in '<td>1 of 2</td><td>X = ann</td>' '<td>2 of 2</td><td>X = pat</td>'; do
    grep -qF "$want" <<<"$dom" || { echo "FAIL browser: $want not in the page"; failures=$((failures + 1)); }
  done
else
  echo "chromium is not installed: browser check skipped"
fi

[ "$failures" -eq 0 ] && echo "integration: all passed"
exit "$failures"
