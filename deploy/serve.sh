#!/usr/bin/env bash
# Serves the Vornex demo on http://127.0.0.1:PORT/ with lighttpd: Vornex, the demo
# program compiled into prolog/demo.Prolog, and the page. Ctrl-C stops it. With
# --fastcgi, lighttpd keeps Vornex running as a FastCGI application instead of
# starting it for each request.
#   bash deploy/serve.sh [--fastcgi] [PORT] [RUNDIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
config="$root/deploy/lighttpd.conf.in"
if [ "${1:-}" = --fastcgi ]; then
  config="$root/deploy/lighttpd-fastcgi.conf.in"
  shift
fi
port="${1:-8080}"
run="${2:-$root/build/deploy}"
bin="${VORNEX_BIN_DIR:-$root/build/bin}"
if [ ! -x "$bin/Vornex" ] || [ ! -x "$bin/quorvel" ]; then
  bash "$root/scripts/build.sh" >/dev/null
fi
command -v lighttpd >/dev/null || bash "$root/scripts/setup.sh"
mkdir -p "$run/prolog" "$run/data" "$run/www"
cp "$bin/Vornex" "$run/Vornex"
cp "$root/deploy/www/"* "$run/www/"
"$bin/quorvel" --compile "$run/prolog/demo.Prolog" "$root/deploy/demo.pl" </dev/null >/dev/null
sed -e "s|@ROOT@|$run|g" -e "s|@PORT@|$port|g" "$config" > "$run/lighttpd.conf"
echo "Vornex demo: http://127.0.0.1:$port/"
exec lighttpd -D -f "$run/lighttpd.conf"
