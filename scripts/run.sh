#!/usr/bin/env bash
# Builds everything and starts Lorvane when a display is there, the terminal console otherwise;
# arguments go to the terminal console.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build.sh" >/dev/null
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$root/build/bin/Lorvane"
fi
exec "$root/build/bin/quorvel" "$@"
