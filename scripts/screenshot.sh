#!/usr/bin/env bash
# Takes docs/lorvane.png: Lorvane under Xvfb with two example files tiled side by side.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build.sh" >/dev/null
command -v import >/dev/null || { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq imagemagick >/dev/null; }
work="$(mktemp -d)"
xvfb="" app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
n=90
while [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1100x640x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=":$n"
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work" "$root/build/bin/Lorvane" >/dev/null 2>&1 &
app=$!
frame="$(timeout 20 xdotool search --sync --onlyvisible --name '^Quorvel$' | head -1)"
xdotool windowfocus --sync "$frame"
sleep 0.5
# Close the empty first window, then open both examples.
xdotool key alt+w s
for file in family.prl lists.prl; do
  sleep 0.3
  xdotool windowfocus --sync "$frame"
  xdotool key alt+f o
  timeout 20 xdotool search --sync --onlyvisible --name '^Open$' >/dev/null
  sleep 0.3
  xdotool type --delay 5 "$root/docs/examples/$file"
  xdotool key Return
done
sleep 0.5
xdotool windowfocus --sync "$frame"
xdotool key alt+w v
sleep 0.3
xdotool key ctrl+End
sleep 0.5
import -window root "$root/docs/lorvane.png"
echo "wrote docs/lorvane.png"
