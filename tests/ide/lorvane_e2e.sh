#!/usr/bin/env bash
# Starts Lorvane under Xvfb, opens a project through its menus and file dialog, builds it from the
# project manager, asks a query in the run console and reads the console's text through the clipboard.
set -euo pipefail
lorvane="$1"
work="$(mktemp -d)"
xvfb="" app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

printf 'parent(tom, bob).\nparent(bob, ann).\n' > "$work/fam.prl"
printf 'grandparent(X, Z) :- parent(X, Y), parent(Y, Z).\n' > "$work/rules.prl"
printf '%s\r\n%s\r\n' "$work/fam.prl" "$work/rules.prl" > "$work/family.ntr"

n=90
while [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=":$n"
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work" "$lorvane" >"$work/lorvane.log" 2>&1 &
app=$!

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
