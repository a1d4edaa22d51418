#!/usr/bin/env bash
# Builds everything and starts the terminal console; arguments go to quorvel.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
echo "Building (the first build takes a few minutes)..." >&2
bash "$root/scripts/build.sh" >&2  # progress on the terminal, standard output left to the console
exec "$root/build/bin/quorvel" "$@"
