#!/usr/bin/env bash
# Checks an installed tree ROOT (ROOT/usr/bin/quorvel, ...: `cmake --install` with DESTDIR, the
# packages unpacked with `dpkg-deb -x`, or / after apt install), running every program from there:
# the files each program needs are in place, the man pages format without warnings, the desktop
# entries are valid and each file type opens with its program, quorvel answers a query, quorvel-lsp
# an editor's first request, Vornex requests from a distribution file (by itself, and behind
# lighttpd with each installed example, CGI and FastCGI, whose demo page finds its script and shows
# answers in a headless browser), Apache accepts its examples, and Lorvane, started on a file under
# Xvfb, shows the file and opens its manual.
#   check_installed.sh ROOT
set -uo pipefail
root="$(cd "$1" && pwd)"
usr="${root%/}/usr"
here="$(cd "$(dirname "$0")" && pwd)"
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

for f in bin/quorvel bin/Lorvane lib/quorvel/cgi-bin/Vornex; do
  [ -x "$usr/$f" ] || fail "not installed or not executable: usr/$f"
done
for f in share/doc/quorvel/manual.html share/doc/quorvel/examples/family.prl share/quorvel/www/index.html \
  share/quorvel/demo.pl share/quorvel/lighttpd-vornex.conf share/quorvel/apache-vornex.conf \
  share/applications/lorvane.desktop share/applications/quorvel.desktop share/mime/packages/quorvel.xml \
  share/icons/hicolor/scalable/apps/lorvane.svg share/icons/hicolor/48x48/apps/lorvane.png \
  share/man/man1/quorvel.1.gz share/man/man1/Lorvane.1.gz share/man/man1/Vornex.1.gz; do
  [ -s "$usr/$f" ] || fail "not installed: usr/$f"
done

# the pages, style sheet and pictures that the manual links to are beside it
doc="$usr/share/doc/quorvel"
for ref in $(cat "$doc"/*.html 2>/dev/null | grep -o '\(href\|src\)="[^"#:]*' | sed 's/.*="//' | sort -u); do
  [ -z "$ref" ] || [ -e "$doc/$ref" ] || fail "the manual links to $ref, which is not installed"
done

programs="quorvel Lorvane Vornex"
[ -e "$usr/bin/quorvel-lsp" ] && programs="$programs quorvel-lsp"
for name in $programs; do  # as `man NAME` finds them, and formatted without a warning
  MANPATH="$usr/share/man" man -w "$name" >/dev/null 2>&1 || fail "man $name finds no page"
  page="$usr/share/man/man1/$name.1.gz"
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || fail "man --warnings $name.1: $warnings"
done
entries=("$usr/share/applications/lorvane.desktop" "$usr/share/applications/quorvel.desktop")
if command -v desktop-file-validate >/dev/null; then
  for entry in "${entries[@]}"; do
    out="$(desktop-file-validate "$entry" 2>&1)" || fail "desktop-file-validate $(basename "$entry"): $out"
  done
fi
for entry in "${entries[@]}"; do  # the program and the icon each entry names are there
  program="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")"
  icon="$(sed -n 's/^Icon=//p' "$entry")"
  [ -x "$usr/bin/$program" ] || fail "$(basename "$entry") starts $program, which is not in usr/bin"
  [ -e "$usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "$(basename "$entry") shows the icon $icon, which is not installed"
done

work="$(mktemp -d)"
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The file types and menu entries, registered in a scratch data directory as the packages' triggers
# do it; then each kind of file is recognised and opens with its program, as a file manager sees it.
if command -v update-mime-database >/dev/null && [ -f /usr/share/mime/packages/freedesktop.org.xml ]; then
  share="$work/share"
  mkdir -p "$share/mime/packages" "$share/applications"
  cp /usr/share/mime/packages/freedesktop.org.xml "$usr/share/mime/packages/quorvel.xml" "$share/mime/packages/"
  cp "${entries[@]}" "$share/applications/"
  update-mime-database "$share/mime" 2>"$work/mime.log" || fail "update-mime-database: $(cat "$work/mime.log")"
  command -v update-desktop-database >/dev/null && update-desktop-database "$share/applications"
  if command -v gio >/dev/null; then
    seen() { PATH="$usr/bin:$PATH" XDG_DATA_HOME="$work/home" XDG_DATA_DIRS="$share" gio "$@" 2>&1; }
    for kind in 'a.prl text/x-quorvel-source lorvane' 'b.PPP text/x-quorvel-source lorvane' \
      'c.ntr text/x-quorvel-project lorvane' 'd.Prolog application/x-quorvel-distribution quorvel'; do
      read -r file type app <<<"$kind"
      printf 'p.\n' > "$work/$file"
      got="$(seen info -a standard::content-type "$work/$file" | sed -n 's/.*content-type: //p')"
      [ "$got" = "$type" ] || fail "$file is taken for $got, not $type"
      out="$(seen mime "$type")"
      grep -q "^Default application for .*: $app.desktop" <<<"$out" || fail "$type does not open with $app: $out"
    done
  fi
fi

# quorvel answers a query on an installed example.
out="$(echo '?- grandparent(tom, W).' | "$usr/bin/quorvel" "$usr/share/doc/quorvel/examples/family.prl" 2>&1)"
grep -qx 'W = ann' <<<"$out" || fail "quorvel did not answer: $out"

# quorvel-lsp answers an editor's first request and leaves when asked.
if [ -x "$usr/bin/quorvel-lsp" ]; then
  message() { printf 'Content-Length: %d\r\n\r\n%s' "${#1}" "$1"; }
  out="$( { message '{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}}'
            message '{"jsonrpc":"2.0","id":2,"method":"shutdown"}'
            message '{"jsonrpc":"2.0","method":"exit"}'; } | timeout 20 "$usr/bin/quorvel-lsp")"
  grep -q '"capabilities"' <<<"$out" || fail "quorvel-lsp did not answer initialize: $out"
fi

# Vornex answers from a directory outside the tree, named by VORNEX_DIR as the web server sets it.
srv="$work/srv"
mkdir -p "$srv/prolog" "$srv/data"
"$usr/bin/quorvel" --compile "$srv/prolog/demo.Prolog" "$usr/share/quorvel/demo.pl" </dev/null >/dev/null ||
  fail "quorvel --compile of the installed demo program"
out="$(VORNEX_DIR="$srv" REQUEST_METHOD=GET PATH_INFO=/goProlog \
  QUERY_STRING='myPrologFile=demo.Prolog&myQuery=%3F-%20member(X%2C%20%5Ba%5D).' "$usr/lib/quorvel/cgi-bin/Vornex")"
grep -qF '<yes X="a" printout="" serial="1" total="1" />' <<<"$out" || fail "Vornex did not answer: $out"

# lighttpd with each installed example (CGI, FastCGI), its paths moved into this tree.
if command -v lighttpd >/dev/null && command -v curl >/dev/null; then
  mkdir -p "$work/empty"
  for example in lighttpd-vornex.conf lighttpd-vornex-fastcgi.conf; do
    sed -e "s|\"/usr/|\"$usr/|g" -e "s|/srv/vornex|$srv|g" -e "s|/run/lighttpd|$work|g" \
      "$usr/share/quorvel/$example" > "$work/vornex.conf"
    for _ in $(seq 20); do
      port=$((20000 + RANDOM % 40000))
      cat > "$work/lighttpd.conf" <<EOF
server.document-root = "$work/empty"
server.bind = "127.0.0.1"
server.port = $port
server.errorlog = "$work/lighttpd-error.log"
index-file.names = ("index.html")
mimetype.assign = (".html" => "text/html; charset=utf-8", ".js" => "text/javascript", ".css" => "text/css")
include "$work/vornex.conf"
EOF
      lighttpd -D -f "$work/lighttpd.conf" 2>>"$work/lighttpd-start.log" &
      pid=$!
      for _ in $(seq 50); do
        curl -s -o /dev/null "http://127.0.0.1:$port/vornex/" && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
      done
      curl -s -o /dev/null "http://127.0.0.1:$port/vornex/" && break
      kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; pid=""
    done
    if [ -z "$pid" ]; then
      fail "lighttpd did not start with $example: $(cat "$work/lighttpd-start.log" "$work/lighttpd-error.log" 2>/dev/null)"
      continue
    fi
    base="http://127.0.0.1:$port"
    page="$(curl -s "$base/vornex/")"
    grep -q '<title>' <<<"$page" || fail "$example: the demo page is not served at /vornex/"
    # every script the page loads from beside itself is there
    for src in $(grep -o '<script[^>]* src="[^"]*"' <<<"$page" | sed 's/.*src="\([^"]*\)"/\1/'); do
      case "$src" in http*|/*) continue ;; esac
      code="$(curl -s -o /dev/null -w '%{http_code}' "$base/vornex/$src")"
      [ "$code" = 200 ] || fail "$example: the demo page's script $src: HTTP $code"
    done
    out="$(curl -s "$base/goProlog" --data-urlencode myPrologFile=demo.Prolog --data-urlencode 'myQuery=?- grandparent(tom, X).')"
    grep -qF '<yes X="ann"' <<<"$out" || fail "$example: Vornex behind lighttpd did not answer: $out"
    browser="$(command -v chromium || command -v chromium-browser || true)"
    if [ -n "$browser" ]; then
      url="$base/vornex/?myPrologFile=demo.Prolog&myQuery=%3F-%20grandparent(tom%2C%20X)."
      dom="$(timeout 60 "$browser" --headless --no-sandbox --disable-gpu --user-data-dir="$work/chrome" \
        --virtual-time-budget=10000 --dump-dom "$url" 2>/dev/null)"
      for want in ann pat; do
        grep -qE "<td[^>]*>[^<]*\\b$want\\b" <<<"$dom" || fail "$example: the demo page in a browser shows no answer $want"
      done
    fi
    kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; pid=""
  done
fi

# The Apache examples, their paths moved into this tree, are accepted by Apache.
if [ -x /usr/sbin/apache2 ]; then
  modules=/usr/lib/apache2/modules
  for example in "$usr"/share/quorvel/apache-*.conf; do
    sed -e "s|\"/usr/|\"$usr/|g" -e "s|/srv/vornex|$srv|g" -e "s|/run/vornex|$work|g" "$example" > "$work/apache-site.conf"
    cat > "$work/apache.conf" <<EOF
ServerRoot "$work"
ServerName localhost
Listen 127.0.0.1:8
PidFile "$work/apache.pid"
ErrorLog "$work/apache-error.log"
LoadModule mpm_event_module $modules/mod_mpm_event.so
LoadModule authz_core_module $modules/mod_authz_core.so
LoadModule alias_module $modules/mod_alias.so
LoadModule cgid_module $modules/mod_cgid.so
LoadModule env_module $modules/mod_env.so
LoadModule proxy_module $modules/mod_proxy.so
LoadModule proxy_fcgi_module $modules/mod_proxy_fcgi.so
Include "$work/apache-site.conf"
EOF
    out="$(/usr/sbin/apache2 -t -f "$work/apache.conf" 2>&1)" || fail "apache2 -t on $(basename "$example"): $out"
  done
fi

# Lorvane under Xvfb, started on a file as its menu entry starts it: the file is in an editor, and
# Help > Contents opens the installed manual (in a window of its own, or handed to the desktop's
# opener, here a stand-in that writes down what it was given).
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  mkdir -p "$work/opener"
  opened="$work/opened" launcher="$work/lorvane-on-file" example="$usr/share/doc/quorvel/examples/family.prl"
  printf '#!/bin/sh\nprintf "%%s\\n" "$@" >> "%s"\n' "$opened" > "$work/opener/xdg-open"
  printf '#!/bin/sh\nexec "%s" "%s"\n' "$usr/bin/Lorvane" "$example" > "$launcher"
  chmod +x "$work/opener/xdg-open" "$launcher"
  (
    export PATH="$work/opener:$PATH"
    source "$here/../../scripts/lorvane-xvfb.sh"
    start_lorvane 1024x768x24 "$launcher" "$work/lorvane.log"
    frame="$(window '^Quorvel$')"
    [ -n "$frame" ] || { echo "FAIL the installed Lorvane did not start: $(cat "$work/lorvane.log")"; exit 1; }
    focus "$frame"
    status=0
    if command -v xclip >/dev/null; then
      xdotool key ctrl+a ctrl+c
      sleep 0.3
      text="$(timeout 5 xclip -o -selection clipboard 2>/dev/null)"
      grep -qF 'grandparent(X, Z) :-' <<<"$text" ||
        { echo "FAIL the installed Lorvane did not open the file it was given"; status=1; }
    fi
    xdotool key alt+h
    sleep 0.5
    xdotool key c
    manual=""
    for _ in $(seq 40); do
      grep -qxF "file://$usr/share/doc/quorvel/manual.html" "$opened" 2>/dev/null && manual=opened && break
      [ -n "$(timeout 1 xdotool search --onlyvisible --name 'manual' 2>/dev/null | head -1)" ] && manual=shown && break
      sleep 0.25
    done
    [ -n "$manual" ] || { echo "FAIL the installed Lorvane did not open its manual: $(cat "$opened" 2>/dev/null)"; status=1; }
    exit "$status"
  ) || failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "installed tree: all checks passed"
exit "$failures"
