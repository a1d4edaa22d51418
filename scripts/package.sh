#!/usr/bin/env bash
# Builds the Debian packages into build/ (or DIR): quorvel (the terminal console, the manual and
# examples), lorvane (the desktop program) and vornex (the web service), from the build of
# scripts/build.sh, and lists them with the command that installs them:
#   apt install ./build/quorvel_*.deb ./build/lorvane_*.deb ./build/vornex_*.deb
#   bash scripts/package.sh [DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/build}"
bash "$root/scripts/build.sh" "$dir"
rm -f "$dir"/quorvel_*.deb "$dir"/lorvane_*.deb "$dir"/vornex_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
debs=("$dir"/quorvel_*.deb "$dir"/lorvane_*.deb "$dir"/vornex_*.deb)
printf '%s\n' "${debs[@]}"
echo "Install them with: apt install ${debs[*]}"
