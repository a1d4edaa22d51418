#!/usr/bin/env bash
# Runs each program under quorvel and under SWI-Prolog and compares what they print.
#   run.sh [-q QUORVEL] [-v] [PROGRAM.pl ...]     compare with swipl, print "N of M agree"
#   run.sh -q QUORVEL --check LIST                compare with the recorded answers of the programs in LIST
#   run.sh --record [PROGRAM.pl ...]              record swipl's answers in expected/
#   --spacing: ignore the native writer's blanks after commas and around operators (a dialect rule)
# Each program defines main/0; its output is what main writes on standard output.
set -u
here=$(cd "$(dirname "$0")" && pwd)
quorvel=${QUORVEL:-$here/../../build/bin/quorvel}
verbose=0 check= record=0 spacing=0
progs=()
while [ $# -gt 0 ]; do
    case $1 in
        -q) quorvel=$2; shift ;;
        -v) verbose=1 ;;
        --check) check=$2; shift ;;
        --record) record=1 ;;
        --spacing) spacing=1 ;;
        *) progs+=("$(realpath "$1")") ;;
    esac
    shift
done
if [ -n "$check" ]; then
    mapfile -t progs < <(grep -v '^#' "$check" | sed '/^$/d; s|^|'"$here"'/programs/|; s|$|.pl|')
elif [ ${#progs[@]} -eq 0 ]; then
    progs=("$here"/programs/*.pl)
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Standard mode (the file and the query) where the console has it; otherwise a native-mode copy.
standard=0 flag=
"$quorvel" --help 2>&1 | grep -q -- --standard && standard=1 flag=--standard

strip_trailing_blank() { sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'; }

run_quorvel() {
    local src=$1 name file
    name=$(basename "$src" .pl)
    if [ $standard = 1 ]; then
        file=$src
    else
        file=$work/$name.prl
        cp "$src" "$file"
    fi
    (cd "$(dirname "$file")" && printf '?- once(main).\n' | timeout 30 "$quorvel" $flag "$file" 2>"$work/$name.qerr") |
        grep -v '^\*\* ' | strip_trailing_blank
}

unspace() { sed -e 's/, /,/g' -e 's/ \([-+*/=:<>\\^]\{1,3\}\) /\1/g' -e 's/\[ /[/g; s/ \]/]/g'; }

run_swipl() {
    (cd "$(dirname "$1")" && timeout 30 swipl -q -g main -t halt "$1" 2>/dev/null < /dev/null) | strip_trailing_blank
}

if [ $record = 1 ]; then
    mkdir -p "$here/expected"
    for p in "${progs[@]}"; do run_swipl "$p" > "$here/expected/$(basename "$p" .pl).out"; done
    exit 0
fi

agree=0 total=0 differ=()
for p in "${progs[@]}"; do
    name=$(basename "$p" .pl)
    total=$((total + 1))
    if [ -n "$check" ]; then
        cp "$here/expected/$name.out" "$work/$name.want"
    else
        run_swipl "$p" > "$work/$name.want"
    fi
    run_quorvel "$p" > "$work/$name.got"
    if [ $spacing = 1 ]; then
        for f in want got; do unspace < "$work/$name.$f" > "$work/$name.$f.n" && mv "$work/$name.$f.n" "$work/$name.$f"; done
    fi
    if cmp -s "$work/$name.want" "$work/$name.got"; then
        agree=$((agree + 1))
    else
        differ+=("$name")
        if [ $verbose = 1 ] || [ -n "$check" ]; then
            echo "== $name (- swipl, + quorvel)"
            diff "$work/$name.want" "$work/$name.got" | grep '^[<>]' | sed 's/^</-/; s/^>/+/'
            sed 's/^/   stderr: /' "$work/$name.qerr" | head -5
        fi
    fi
done
mode=native; [ $standard = 1 ] && mode=standard
echo "$agree of $total agree ($mode mode)"
[ ${#differ[@]} -gt 0 ] && echo "disagree: ${differ[*]}"
[ -z "$check" ] || [ ${#differ[@]} -eq 0 ]
