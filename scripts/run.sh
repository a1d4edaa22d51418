#!/usr/bin/env bash
# Builds everything and starts Lorvane when a display is there, the terminal console otherwise;
# arguments go to the terminal console.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
echo "Building (the first build takes a few minutes)..." >&2
bash "$root/scripts/build.sh" >&2  # progress on the terminal, standard output left to the console
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$root/build/bin/Lorvane"
fi
exec "$root/build/bin/quorvel" "$@"
