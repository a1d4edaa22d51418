#!/usr/bin/env bash
# Starts Lorvane under Xvfb, opens a project through its menus and file dialog, builds it from the
# project manager, asks a query in the run console and reads the console's text through the clipboard.
set -euo pipefail
lorvane="$1"
source "$(dirname "$0")/../../scripts/lorvane-xvfb.sh"

printf 'parent(tom, bob).\nparent(bob, ann).\n' > "$work/fam.prl"
printf 'grandparent(X, Z) :- parent(X, Y), parent(Y, Z).\n' > "$work/rules.prl"
printf '%s\r\n%s\r\n' "$work/fam.prl" "$work/rules.prl" > "$work/family.ntr"

start_lorvane 1280x800x24 "$lorvane" "$work/lorvane.log"

window() { timeout 20 xdotool search --sync --onlyvisible --name "$1" | head -1; }
focus() { xdotool windowfocus --sync "$1"; sleep 0.6; }

focus "$(window '^Quorvel$')"
xdotool key alt+p
sleep 0.8
xdotool key o
focus "$(window '^Open Project$')"
xdotool type --delay 5 "$work/family.ntr"
xdotool key Return
focus "$(window '^Quorvel Project Manager$')"
xdotool key alt+b
focus "$(window '^Quorvel Run$')"
xdotool type --delay 5 '?- grandparent(tom, W).'
xdotool key Return
sleep 0.5
text=""
for _ in $(seq 20); do
  xdotool key ctrl+a ctrl+c
  sleep 0.3
  text="$(timeout 5 xclip -o -selection clipboard 2>/dev/null || true)"
  grep -qxF "** yes" <<<"$text" && break
  sleep 0.5
done

fail=0
for want in "Project File : " "  $work/family.ntr" "  $work/fam.prl" "  $work/rules.prl" "W = ann" "** yes"; do
  if ! grep -qxF -- "$want" <<<"$text"; then
    echo "missing from the console: $want"
    fail=1
  fi
done
if [ "$fail" -ne 0 ]; then
  echo "--- console text:"; echo "$text"; echo "--- program output:"; cat "$work/lorvane.log"
  exit 1
fi
echo "Lorvane built the project and answered in its console"
