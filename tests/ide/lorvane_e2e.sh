#!/usr/bin/env bash
# Starts Lorvane under Xvfb, opens a project through its menus and file dialog, builds it from the
# project manager, asks a query in the run console, traces it, writes a distribution file through
# the console's dialog, and checks that `quorvel --load` answers the query from that file the same.
# The console's text is read through the clipboard.
set -euo pipefail
lorvane="$1"
quorvel="$2"
source "$(dirname "$0")/../../scripts/lorvane-xvfb.sh"

printf 'parent(tom, bob).\nparent(bob, ann).\n' > "$work/fam.prl"
printf 'grandparent(X, Z) :- parent(X, Y), parent(Y, Z).\n' > "$work/rules.prl"
printf '%s\r\n%s\r\n' "$work/fam.prl" "$work/rules.prl" > "$work/family.ntr"
query='?- grandparent(tom, W).'

start_lorvane 1280x800x24 "$lorvane" "$work/lorvane.log"

fail=0
expect() {  # expect TEXT LINE...: each LINE is a whole line of TEXT
  local text="$1"
  shift
  for want in "$@"; do
    if ! grep -qxF -- "$want" <<<"$text"; then
      echo "missing from the console: $want"
      fail=1
    fi
  done
}

focus "$(window '^Quorvel$')"
xdotool key alt+p
sleep 0.8
xdotool key o
focus "$(window '^Open Project$')"
xdotool type --delay 5 "$work/family.ntr"
xdotool key Return
focus "$(window '^Quorvel Project Manager$')"
xdotool key alt+b
console="$(window '^Quorvel Run$')"
focus "$console"
xdotool type --delay 5 "$query"
xdotool key Return
text="$(console_text "** yes")"
expect "$text" "Project File : " "  $work/family.ntr" "  $work/fam.prl" "  $work/rules.prl" "W = ann" "** yes"

# Debug > Trace All, then the same query again.
xdotool key alt+d
sleep 0.5
xdotool key a
sleep 0.5
xdotool type --delay 5 "$query"
xdotool key Return
traced="$(console_text "** yes" 2)"
expect "$traced" "<<== Clause 1 of parent/2 has failed. Backtracking..." "@3<<== Clause 1 of grandparent/2 has succeeded. "

# Distribution > Build Distribution File: the menu after Debug; a ".txt" name becomes ".Prolog".
xdotool key alt+d
sleep 0.5
xdotool key Right Return
focus "$(window '^Build Distribution File$')"
xdotool key alt+b
focus "$(window '^Quorvel Distribution File$')"
xdotool key ctrl+a
xdotool type --delay 5 "$work/family.txt"
xdotool key Return
sleep 1
focus "$(window '^Build Distribution File$')"
xdotool key alt+c
sleep 0.5

if [ ! -f "$work/family.Prolog" ] || [ -e "$work/family.txt" ]; then
  echo "the dialog did not write family.Prolog"
  ls -l "$work"
  fail=1
else
  loaded="$(printf '%s\n' "$query" | "$quorvel" --load "$work/family.Prolog")"
  # The console's answer: the lines between the query and its "** yes", blank lines left out.
  answered="$(awk -v q="$query" '$0 == q {on = 1; next} on && NF {print} $0 == "** yes" && on {exit}' <<<"$text")"
  if [ -z "$answered" ] || [ "$(grep -v "^ *$" <<<"$loaded")" != "$answered" ]; then
    echo "quorvel --load answers differently:"; echo "$loaded"; echo "--- the console answered:"; echo "$answered"
    fail=1
  fi
fi

if [ "$fail" -ne 0 ]; then
  echo "--- console text:"; echo "$traced"; echo "--- program output:"; cat "$work/lorvane.log"
  exit 1
fi
echo "Lorvane built the project, answered and traced in its console and wrote a distribution file that quorvel --load answers the same from"
