#!/usr/bin/env bash
# Hostile requests to Vornex, each in a process limited to 2 GB of address space (ulimit -v):
# endless answers, endless printout, a depot that grows without end, large dumps, deep and
# long XML documents, a looping query. Every request must be answered (a response with its
# body) within the time limit; prints how each kind was answered, the slowest answer and the
# largest resident memory.
#   bash bench/vornex-soak.sh [REQUESTS] [PARALLEL]   (default 1000 and 8; needs build/bin)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/.."
requests="${1:-1000}"
parallel="${2:-8}"
bin="$root/build/bin"
[ -x "$bin/Vornex" ] && [ -x "$bin/quorvel" ] || bash "$root/scripts/build.sh" >/dev/null

run="$(mktemp -d /tmp/vornex-soak.XXXXXX)"
trap 'rm -rf "$run"' EXIT
mkdir -p "$run/prolog" "$run/data" "$run/out"
cp "$bin/Vornex" "$run/Vornex"
cat > "$run/hostile.pl" <<'EOF'
loop :- loop.
grow(N) :- print(N), nl, M is N + 1, grow(M).
lines(0) :- !.
lines(N) :- print(xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx), nl, M is N - 1, lines(M).
EOF
"$bin/quorvel" --compile "$run/prolog/hostile.Prolog" "$run/hostile.pl" </dev/null >/dev/null
python3 - "$run/data" <<'EOF'
import sys
d = sys.argv[1]
open(d + "/deep.xml", "w").write("<a>" * 20000 + "x" + "</a>" * 20000)
open(d + "/long.xml", "w").write("<r>" + "<b>t</b>" * 20000 + "</r>")
EOF

queries=(
  "?- repeat."
  "?- repeat, print(xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx), fail."
  "?- bringUpDepot('k'), grow(1)."
  "?- bringUpDepot('k'), repeat, print(xxxxxxxxxxxxxxxx), nl, fail."
  "?- bringUpDepot('k'), lines(40000), dumpDepot2File('k', 'big.txt', S)."
  "?- bringUpDepot('k'), lines(10000), dumpDepot2File('k', 'fits.txt', S)."
  "?- loadXML2Prolog('deep.xml', R, S)."
  "?- loadXML2Prolog('long.xml', R, S)."
  "?- loop."
)
encode() { python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1]))' "$1"; }
for i in "${!queries[@]}"; do encode "${queries[$i]}" > "$run/query$i"; done

one() {  # request number: kind, seconds, peak kB, first bytes of the body
  local i=$1 kind=$(( $1 % kinds ))
  (
    ulimit -v 2097152
    cd "$run"
    /usr/bin/time -f '%e %M' -o "out/time$i" env REQUEST_METHOD=GET PATH_INFO=/goProlog VORNEX_TIME_LIMIT=5 \
      QUERY_STRING="myPrologFile=hostile.Prolog&myQuery=$(cat "query$kind")" ./Vornex > "out/body$i" 2>/dev/null || true
  )
  local body
  body="$(tr -d '\r' < "$run/out/body$i" | sed -n '/^$/,$p' | sed -n 2p | sed -E 's/"""[a-y][0-9a-f]{15}""/"""ID""/' | cut -c1-90)"
  echo "$kind $(cat "$run/out/time$i") ${body:-NO ANSWER}"
}
export -f one
kinds=${#queries[@]}
export run kinds
seq 0 $((requests - 1)) | xargs -P "$parallel" -I{} bash -c 'one {}' > "$run/results"

printf 'requests: %s, %s at a time, each under ulimit -v 2 GB, time limit 5 s\n' "$requests" "$parallel"
for i in "${!queries[@]}"; do
  awk -v k="$i" -v q="${queries[$i]}" '$1 == k {
      n++; if ($2 > t) t = $2; if ($3 > m) m = $3; $1 = $2 = $3 = ""; sub(/^ +/, ""); a[$0]++ }
    END { printf "%-62s %4d requests, slowest %5.2f s, peak %7d kB\n", q, n, t, m
          for (x in a) printf "    %4d x %s\n", a[x], x }' "$run/results"
done
unanswered=$(grep -c "NO ANSWER" "$run/results" || true)
echo "unanswered: $unanswered"
[ "$unanswered" -eq 0 ]
