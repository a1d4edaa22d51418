# Sourced by the web tests: start_lighttpd TEMPLATE starts lighttpd for the run directory
# $run on a free loopback port ($port, $base; $pid is the server), with the lines that a
# function extra_config prints (it may use $port) added to the configuration.
start_lighttpd() {
  for attempt in $(seq 1 20); do
    port=$((20000 + RANDOM % 40000))
    sed -e "s|@ROOT@|$run|g" -e "s|@PORT@|$port|g" "$1" > "$run/lighttpd.conf"
    if declare -F extra_config >/dev/null; then extra_config >> "$run/lighttpd.conf"; fi
    lighttpd -D -f "$run/lighttpd.conf" 2>>"$run/start.log" &
    pid=$!
    for i in $(seq 1 150); do
      curl -s -o /dev/null "http://127.0.0.1:$port/" && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if curl -s -o /dev/null "http://127.0.0.1:$port/"; then break; fi
    kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; pid=""
  done
  [ -n "$pid" ] || { echo "lighttpd did not start"; cat "$run/start.log"; exit 1; }
  base="http://127.0.0.1:$port"
}
