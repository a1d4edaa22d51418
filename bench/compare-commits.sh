#!/usr/bin/env bash
# Times the builds of two commits against each other (bench/compare.sh), each built from a clean
# checkout of its own with the default build (the profile-guided one): a build timed against a copy
# of some earlier binary can be timed against a later experiment by mistake, and the profile of
# one tree fits no other.
#   bash bench/compare-commits.sh FIRST SECOND [ROUNDS] [PROGRAM:ARGUMENT ...]
# FIRST and SECOND are commits (or anything git names one by, HEAD~1 say); the checkouts and their
# builds are kept in build/commits/ by commit, so that a commit is built once.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
[ $# -ge 2 ] || { sed -n '2,8p' "$0" >&2; exit 2; }
built() {  # commit: prints the path of its quorvel, building it first when needed
  local sha tree
  sha=$(git -C "$root" rev-parse --verify "$1^{commit}")
  tree="$root/build/commits/$sha"
  if [ ! -x "$tree/build/bin/quorvel" ]; then
    # (a checkout removed with build/ is forgotten first, so that it can be made again)
    [ -d "$tree" ] || { git -C "$root" worktree prune && git -C "$root" worktree add --detach "$tree" "$sha" > /dev/null; }
    echo "Building $1 ($sha)..." >&2
    (cd "$tree" && bash scripts/build.sh > "$tree/build.log" 2>&1) || { echo "compare-commits.sh: $1 did not build (see $tree/build.log)" >&2; exit 1; }
  fi
  echo "$tree/build/bin/quorvel"
}
first=$(built "$1")
second=$(built "$2")
shift 2
bash "$here/compare.sh" "$first" "$second" "$@"
