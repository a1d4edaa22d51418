#!/usr/bin/env bash
# Starts Lorvane under Xvfb and goes from a typed file to an answer and back: types a clause into
# the first editor, builds it with F9 (no project), asks a query in the run console, shows the
# editors with Ctrl+E while the console stays open, adds a clause, presses F9 again (the console
# comes back with the file built again) and recalls the query with Up: the new answer comes, the
# first one stays in the transcript above it. The console's text is read through the clipboard.
set -euo pipefail
lorvane="$1"
source "$(dirname "$0")/../../scripts/lorvane-xvfb.sh"

start_lorvane 1280x800x24 "$lorvane" "$work/lorvane.log"

frame="$(window '^Quorvel$')"
focus "$frame"
xdotool type --delay 5 'colour(red).'
xdotool key F9
console="$(window '^Quorvel Run$')"
focus "$console"
xdotool type --delay 5 '?- colour(C).'
xdotool key Return
first="$(console_text "C = red")"

xdotool key ctrl+e
sleep 0.6
focus "$frame"
xdotool key ctrl+End Return
xdotool type --delay 5 'colour(blue).'
xdotool key F9
sleep 0.8
focus "$console"
xdotool key ctrl+End Up Return
second="$(console_text "C = blue")"

fail=0
grep -qxF "C = red" <<<"$first" || { echo "the first build did not answer C = red"; fail=1; }
grep -qxF "C = blue" <<<"$second" || { echo "the reloaded file did not answer C = blue"; fail=1; }
[ "$(grep -cxF "?- colour(C)." <<<"$second")" -ge 2 ] || { echo "Up did not recall the query"; fail=1; }
[ "$(grep -cxF "C = red" <<<"$second")" -ge 2 ] || { echo "the transcript was not kept"; fail=1; }
if [ "$fail" -ne 0 ]; then
  echo "--- console text:"; echo "$second"; echo "--- program output:"; cat "$work/lorvane.log"
  exit 1
fi
echo "Lorvane built a typed file with F9, answered, took an edit while its console stayed open and answered anew after F9"
