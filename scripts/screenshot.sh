#!/usr/bin/env bash
# Takes docs/lorvane.png: Lorvane under Xvfb with two example files tiled side by side.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build.sh" >/dev/null
command -v import >/dev/null || { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq imagemagick >/dev/null; }
source "$root/scripts/lorvane-xvfb.sh"
start_lorvane 1100x640x24 "$root/build/bin/Lorvane" /dev/null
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
