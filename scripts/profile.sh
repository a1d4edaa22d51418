#!/usr/bin/env bash
# Makes the engine's optimisation profile for the build in DIR (scripts/build.sh calls it):
# builds the terminal console with an instrumented engine into DIR/profile-build, runs the
# benchmark programs, the database programs and the console transcripts on it, and leaves the
# counts in DIR/profile. Does nothing when DIR/profile was made from the engine sources as
# they are. Prints the profile's directory.
#   bash scripts/profile.sh DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$(mkdir -p "$1" && cd "$1" && pwd)"
data="$dir/profile" train="$dir/profile-build"

# the profile belongs to the sources it was made from, the options they are compiled with (in
# the CMake files) and this script's list of runs; a change to the programs it runs does not make
# it again (an older profile only fits them less well: code it did not see is compiled as without one)
sources=$(cd "$root" && find engine CMakeLists.txt scripts/profile.sh -type f | LC_ALL=C sort | xargs sha1sum |
  sha1sum | cut -d' ' -f1)
if [ -f "$data/sources" ] && [ "$(cat "$data/sources")" = "$sources" ]; then
  echo "$data"
  exit 0
fi

echo "Profiling the engine (an instrumented build and a training run)..." >&2
rm -rf "$data"
cmake -S "$root" -B "$train" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
  -DQUORVEL_PROFILE_GENERATE="$data" -DQUORVEL_PROFILE= >/dev/null
ninja -C "$train" ${QUORVEL_JOBS:+-j"$QUORVEL_JOBS"} bin/quorvel >&2
quorvel="$train/bin/quorvel"

# each run's counts add up in $data; the sizes keep the whole run to a few seconds
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# (in the dialect bench/run.sh measures)
run() { printf '?- bench(%s).\n' "$2" | "$quorvel" --native "$root/bench/$1.pl" > "$work/out" 2>&1 || true; }
for entry in nrev:3000 tak:8 fib:24 queens:20 crypt:50 zebra:20 primes:20 qsort:1000 hanoi:30 join:30 \
  deriv:10000 deep:100000 count:300000 db_assert:3000 db_asserta:3000 db_front:2000 db_middle:2000 \
  db_lookup:3000 db_count:3000; do
  run "${entry%%:*}" "${entry##*:}"
done
awk 'BEGIN { for (i = 1; i <= 3000; i++) printf "fact(%d, %d).\n", i, i }' > "$work/facts.pl"
printf '?- fact(3000, X), predicateNAC(fact, 2, 3000).\n' | "$quorvel" "$work/facts.pl" > "$work/out" 2>&1 || true
(cd "$root/tests/console" && bash ./run_transcripts.sh "$quorvel" > "$work/out" 2>&1) || true

[ -n "$(find "$data" -name '*.gcda' 2>/dev/null | head -1)" ] || { echo "profile.sh: the training run wrote no profile" >&2; exit 1; }
echo "$sources" > "$data/sources"
echo "$data"
