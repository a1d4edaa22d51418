#!/usr/bin/env bash
# quorvel --compile then --load answers as consulting the source does; missing
# sources and bad files give status 1 and one line on standard error.
set -u
quorvel="$1"
console="$(cd "$(dirname "$0")/../console" && pwd)"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
. "$(dirname "$0")/../check.sh"
lines() { [ "$(wc -l < "$1")" -eq "$2" ]; }

cd "$console"
"$quorvel" --compile "$tmp/control.Prolog" control.pl > /dev/null 2> "$tmp/err"
check "compile status" [ $? -eq 0 ]
check "compile is silent on standard error" [ ! -s "$tmp/err" ]
"$quorvel" --load "$tmp/control.Prolog" < control.in > "$tmp/out" 2> "$tmp/err"
check "load status" [ $? -eq 0 ]
check "loaded program answers as the source" cmp -s <(tail -n +3 control.out) "$tmp/out"

# the library predicates a program calls, and those they call, go into its file
"$quorvel" --compile "$tmp/library.Prolog" "$(dirname "$0")/../web/library_use.pl" > /dev/null 2>&1
check "library: compile status" [ $? -eq 0 ]
"$quorvel" --views --load "$tmp/library.Prolog" < /dev/null > "$tmp/out" 2>&1
for name in findall/3 msort/2 member/2 atom_length/2; do
  check "library: $name carried" grep -qF "    $name" "$tmp/out"
done

printf 'extra(1).\n' > "$tmp/extra.prl"
"$quorvel" --compile "$tmp/two.Prolog" control.pl "$tmp/extra.prl" > /dev/null 2>&1
printf '?- extra(X), big(Y).\n' | "$quorvel" --load "$tmp/two.Prolog" > "$tmp/out" 2>&1
check "several files go into one program" grep -q 'Y = 7' "$tmp/out"

printf 'control.pl\n' > "$tmp/app.ntr"
cp control.pl "$tmp/"
"$quorvel" --compile "$tmp/project.Prolog" --project "$tmp/app.ntr" > /dev/null 2>&1
check "project compile status" [ $? -eq 0 ]
check "project compile wrote the file" [ -s "$tmp/project.Prolog" ]

"$quorvel" --compile "$tmp/missing.Prolog" "$tmp/nowhere.prl" > /dev/null 2> "$tmp/err"
check "missing source: status 1" [ $? -eq 1 ]
check "missing source: one line" lines "$tmp/err" 1
check "missing source: nothing written" [ ! -e "$tmp/missing.Prolog" ]

printf 'p(1 .\n' > "$tmp/bad.prl"
"$quorvel" --compile "$tmp/bad.Prolog" "$tmp/bad.prl" > /dev/null 2> "$tmp/err"
check "build error: status 1" [ $? -eq 1 ]
check "build error: nothing written" [ ! -e "$tmp/bad.Prolog" ]

"$quorvel" --compile "$tmp/no/such/dir/x.Prolog" control.pl > /dev/null 2> "$tmp/err"
check "unwritable target: status 1" [ $? -eq 1 ]
check "unwritable target: one line naming it" grep -q "x.Prolog" "$tmp/err"
check "unwritable target: one line" lines "$tmp/err" 1

# an output that is a source, or not a distribution file's name, is refused and nothing is written
printf 'p(1).\n' > "$tmp/self.prl"
cp "$tmp/self.prl" "$tmp/self.Prolog"
for out in "$tmp/self.prl" "$tmp/other.txt" "$tmp/self.Prolog"; do
  "$quorvel" --compile "$out" "$tmp/self.prl" "$tmp/self.Prolog" > /dev/null 2> "$tmp/err"
  check "refused output $out: status 1" [ $? -eq 1 ]
  check "refused output $out: one line" lines "$tmp/err" 1
done
check "refused output: the source is kept" cmp -s "$tmp/self.prl" "$tmp/self.Prolog"
check "refused output: nothing else written" [ ! -e "$tmp/other.txt" ]

# operators declared with op/3 do not travel in the file: the compile says which a loaded program lacks
printf ':- op(700, xfx, likes).\n:- op(200, fy, neg).\np(tom likes ann).\n' > "$tmp/ops.prl"
"$quorvel" --compile "$tmp/ops.Prolog" "$tmp/ops.prl" > /dev/null 2> "$tmp/err"
check "operators: status 0" [ $? -eq 0 ]
check "operators: one warning naming both" grep -q "lacks op(700, xfx, likes), op(200, fy, neg)$" "$tmp/err"
check "operators: one line" lines "$tmp/err" 1
"$quorvel" --compile "$tmp/plain.Prolog" control.pl > /dev/null 2> "$tmp/err"
check "no operators: no warning" [ ! -s "$tmp/err" ]

head -c 500 "$tmp/control.Prolog" > "$tmp/cut.Prolog"
"$quorvel" --load "$tmp/cut.Prolog" < /dev/null > /dev/null 2> "$tmp/err"
check "bad file: status 1" [ $? -eq 1 ]
check "bad file: message names it" grep -q "cut.Prolog" "$tmp/err"
"$quorvel" --load "$tmp/absent.Prolog" < /dev/null > /dev/null 2> "$tmp/err"
check "absent file: status 1" [ $? -eq 1 ]

exit $failed
