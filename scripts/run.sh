#!/usr/bin/env bash
# Builds everything and starts the terminal console; arguments go to quorvel.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build.sh" >/dev/null
exec "$root/build/bin/quorvel" "$@"
