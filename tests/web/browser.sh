#!/usr/bin/env bash
# The pages in headless Chromium, served by lighttpd with Vornex: the demo page runs a query
# from its address through vornex.js and shows the answers in its table; client.html checks
# vornex.js (answers, paging, printout, errors, cancel) from the service's own origin, from a
# second origin that the service allows, and from a third that it does not (the browser
# refuses the answer).
#   browser.sh VORNEX QUORVEL SOURCE_DIR
set -uo pipefail
vornex="$1" quorvel="$2" src="$3"
browser="$(command -v chromium || command -v chromium-browser || true)"
[ -n "$browser" ] || { echo "chromium is not installed (scripts/setup.sh installs it): browser checks skipped"; exit 0; }
command -v lighttpd >/dev/null || { echo "lighttpd is not installed (scripts/setup.sh installs it)"; exit 1; }

run="$(mktemp -d /tmp/vornex-browser.XXXXXX)"
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$run"
}
trap cleanup EXIT
mkdir -p "$run/prolog" "$run/data" "$run/www" "$run/other"
cp "$vornex" "$run/Vornex"
cp "$src/deploy/www/"* "$run/www/"
cp "$src/tests/web/client.html" "$run/www/"
cp "$src/deploy/www/vornex.js" "$src/tests/web/client.html" "$run/other/"
"$quorvel" --compile "$run/prolog/demo.Prolog" "$src/deploy/demo.pl" </dev/null >/dev/null || exit 1

. "$src/tests/web/lighttpd.sh"
extra_config() {  # a second origin that the service allows and a third that it does not
  cat <<CONF
setenv.add-environment = ("VORNEX_ALLOWED_ORIGINS" => "http://127.0.0.1:$((port + 1))", "VORNEX_TIME_LIMIT" => "2")
\$SERVER["socket"] == "127.0.0.1:$((port + 1))" { server.document-root = "$run/other" }
\$SERVER["socket"] == "127.0.0.1:$((port + 2))" { server.document-root = "$run/other" }
CONF
}
start_lighttpd "$src/deploy/lighttpd.conf.in"
allowed=$((port + 1)) refused=$((port + 2))
service="http://127.0.0.1:$port"

sandbox=()
[ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)
profile=0
dom() {  # the page's document once its scripts have run
  profile=$((profile + 1))
  timeout 90 "$browser" --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync "${sandbox[@]}" --user-data-dir="$run/profile$profile" \
    --virtual-time-budget=15000 --dump-dom "$1" 2>/dev/null
}
failures=0
expect() {  # what, page document, wanted text...
  local what="$1" page="$2"
  shift 2
  for want in "$@"; do
    grep -qF -- "$want" <<<"$page" || { echo "FAIL $what: $want not in the page"; failures=$((failures + 1)); }
  done
}

page="$(dom "$service/?myPrologFile=demo.Prolog&myQuery=%3F-%20grandparent(tom%2C%20X).")"
expect "demo page" "$page" '<th>#</th><th>X</th>' '<tr class="answer"><td>1</td><td>ann</td></tr>' \
  '<tr class="answer"><td>2</td><td>pat</td></tr>'
page="$(dom "$service/?myPrologFile=demo.Prolog&myQuery=%3F-%20foo%20bar%20baz.")"
expect "demo page error" "$page" 'syntax error: Error: parentheses are needed'

page="$(dom "$service/client.html")"
client="$page"
expect "vornex.js" "$page" "answers: ann,pat total 2" "paging: b,c more true" 'printout: ok false "Hello, Ann!\r\n"' \
  "syntax: syntax 400 Error: parentheses are needed" "missing: file 404 none.Prolog does not exit." \
  "cancel: aborted" "done"
page="$(dom "http://127.0.0.1:$allowed/client.html?only=answers&endpoint=$service/goProlog")"
expect "an allowed origin" "$page" "answers: ann,pat total 2"
page="$(dom "http://127.0.0.1:$refused/client.html?only=answers&endpoint=$service/goProlog")"
expect "another origin" "$page" "answers: network 0 the service could not be reached"

[ "$failures" -eq 0 ] && echo "browser: all passed" || grep -A9 "<pre" <<<"$client"
exit "$failures"
