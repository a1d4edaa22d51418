#!/usr/bin/env bash
# Configures and builds into build/ (or $1 with extra CMake options after it).
# A build without extra options is optimised with a profile of the engine at work
# (scripts/profile.sh, GCC only; QUORVEL_PGO=0 builds without one). QUORVEL_JOBS=N caps the
# parallel compile jobs, for a machine shared by several builds.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/build}"
shift || true
bash "$root/scripts/setup.sh"
if [ $# -eq 0 ]; then
  profile=
  if [ "${QUORVEL_PGO:-1}" != 0 ] && "${CXX:-c++}" --version 2>/dev/null | grep -qE '^(g\+\+|c\+\+|gcc)'; then
    profile=$(bash "$root/scripts/profile.sh" "$dir") ||
      { echo "build.sh: the profile could not be made; building without one" >&2; profile=; }
  fi
  set -- -DQUORVEL_PROFILE="$profile"
fi
cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
ninja -C "$dir" ${QUORVEL_JOBS:+-j"$QUORVEL_JOBS"}
