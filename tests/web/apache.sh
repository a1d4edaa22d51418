#!/usr/bin/env bash
# The Apache configurations in deploy/ pass apache2ctl -t in a scratch server, and the
# FastCGI one answers through mod_proxy_fcgi with Vornex kept by spawn-fcgi.
#   apache.sh VORNEX QUORVEL SOURCE_DIR
set -uo pipefail
vornex="$1" quorvel="$2" src="$3"
command -v apache2ctl >/dev/null || { echo "apache2 is not installed (scripts/setup.sh installs it)"; exit 1; }
modules=/usr/lib/apache2/modules
run="$(mktemp -d /tmp/vornex-apache.XXXXXX)"
spawned=""
cleanup() {
  [ -f "$run/httpd.pid" ] && apache2 -f "$run/httpd.conf" -k stop 2>/dev/null
  [ -n "$spawned" ] && kill $spawned 2>/dev/null
  rm -rf "$run"
}
trap cleanup EXIT
mkdir -p "$run/srv/prolog" "$run/srv/data" "$run/srv/www"
cp "$vornex" "$run/srv/Vornex"
"$quorvel" --compile "$run/srv/prolog/service.Prolog" "$src/tests/web/service.pl" </dev/null >/dev/null || exit 1
failures=0
port=$((20000 + RANDOM % 40000))
for site in apache-vornex.conf apache-vornex-fastcgi.conf; do
  sed -e "s|/srv/vornex|$run/srv|g; s|/run/vornex|$run|g; s|/usr/lib/quorvel/cgi-bin|$run/srv|g" \
    -e "s|/usr/share/quorvel/www|$run/srv/www|g" "$src/deploy/$site" > "$run/site.conf"
  cat > "$run/httpd.conf" <<CONF
ServerRoot "$run"
ServerName 127.0.0.1
Listen 127.0.0.1:$port
LoadModule mpm_event_module $modules/mod_mpm_event.so
LoadModule authz_core_module $modules/mod_authz_core.so
LoadModule alias_module $modules/mod_alias.so
LoadModule env_module $modules/mod_env.so
LoadModule cgid_module $modules/mod_cgid.so
LoadModule proxy_module $modules/mod_proxy.so
LoadModule proxy_fcgi_module $modules/mod_proxy_fcgi.so
ScriptSock "$run/cgid.sock"
PidFile "$run/httpd.pid"
ErrorLog "$run/error.log"
Include "$run/site.conf"
CONF
  apache2ctl -t -f "$run/httpd.conf" 2>&1 | grep -q "Syntax OK" || { echo "FAIL apache2ctl -t $site"; apache2ctl -t -f "$run/httpd.conf"; failures=$((failures + 1)); }
done

if command -v spawn-fcgi >/dev/null; then
  spawned="$(VORNEX_DIR="$run/srv" spawn-fcgi -s "$run/vornex.socket" -F 2 -- "$run/srv/Vornex" 2>&1 | grep -o 'PID: [0-9]*' | cut -d' ' -f2 | tr '\n' ' ')"
  apache2 -f "$run/httpd.conf" -k start 2>/dev/null
  # a loaded machine (a sanitizer build, other tests) can take seconds to bring Apache up
  for i in $(seq 1 300); do curl -s -o /dev/null "http://127.0.0.1:$port/" && break; sleep 0.1; done
  got="$(curl -s --get "http://127.0.0.1:$port/goProlog" --data-urlencode "myPrologFile=service.Prolog" \
    --data-urlencode "myQuery=?- member(X, [a, b])."; printf x)"
  want="<yes X=\"a\" printout=\"\" serial=\"1\" total=\"2\" /> "$'\r\n'"<yes X=\"b\" printout=\"\" serial=\"2\" total=\"2\" /> "$'\r\n'x
  [ "$got" = "$want" ] || { echo "FAIL Apache FastCGI answer"; printf '  got: %q\n' "$got"; failures=$((failures + 1)); }
else
  echo "spawn-fcgi is not installed: the live Apache check is skipped"
fi
[ "$failures" -eq 0 ] && echo "apache: all passed"
exit "$failures"
