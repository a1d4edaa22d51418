#!/usr/bin/env bash
# Takes docs/console.png: Lorvane's run console under Xvfb after building a project of the example
# files, with a query answered, a clause typed (the status line names its predicate), the predicate
# views filtered by a name and the build's list of a predicate that is called but defined nowhere.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build.sh" >/dev/null
command -v import >/dev/null || { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq imagemagick >/dev/null; }
source "$root/scripts/lorvane-xvfb.sh"
printf 'cousin(X, Y) :- parent(P, X), parent(Q, Y), siblings(P, Q).\n' > "$work/cousins.prl"
printf '%s\r\n%s\r\n%s\r\n' "$root/docs/examples/family.prl" "$root/docs/examples/lists.prl" "$work/cousins.prl" > "$work/examples.ntr"
start_lorvane 1100x700x24 "$root/build/bin/Lorvane" /dev/null
focus "$(window '^Quorvel$')"
xdotool key alt+p
sleep 0.8
xdotool key o
focus "$(window '^Open Project$')"
xdotool type --delay 5 "$work/examples.ntr"
xdotool key Return
focus "$(window '^Quorvel Project Manager$')"
xdotool key alt+b
console="$(window '^Quorvel Run$')"
focus "$console"
xdotool windowmove "$console" 0 0 windowsize "$console" 1100 700
sleep 0.5
xdotool type --delay 5 '?- ancestor(tom, Who).'
xdotool key Return
sleep 0.5
# A typed clause: the status line names the predicate it extends.
xdotool type --delay 5 'parent(ann, joe).'
xdotool key Return
sleep 1
xdotool key ctrl+f
xdotool type --delay 20 'an'
sleep 0.8
import -window "$console" "$root/docs/console.png"
echo "wrote docs/console.png"
