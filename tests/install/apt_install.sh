#!/usr/bin/env bash
# Installs the packages with apt as a user does, and checks the result, while leaving the machine as
# it was: apt runs in a mount namespace of its own, over overlays of /usr, /etc and /var. The
# packages' triggers then register the file types, menu entries, icons and man pages; the programs
# are run from where they are installed (check_installed.sh /), and the packages are purged again.
#   apt_install.sh DEB...
set -euo pipefail
[ "$(id -u)" = 0 ] || exec sudo "$0" "$@"
if ! unshare --mount --propagation private true 2>/dev/null; then
  echo "apt install: no mount namespace can be made here (unshare needs CAP_SYS_ADMIN); skipped"
  exit 0
fi
here="$(cd "$(dirname "$0")" && pwd)"
debs=()
for deb in "$@"; do debs+=("$(realpath "$deb")"); done
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

unshare --mount --propagation private bash -s "$scratch" "$here" "${debs[@]}" <<'INSIDE'
set -euo pipefail
scratch="$1" here="$2"
shift 2
for dir in usr etc var; do
  mkdir -p "$scratch/$dir-upper" "$scratch/$dir-work"
  mount -t overlay overlay -o "lowerdir=/$dir,upperdir=$scratch/$dir-upper,workdir=$scratch/$dir-work" "/$dir"
done
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@" > "$scratch/apt.log" 2>&1 ||
  { cat "$scratch/apt.log"; exit 1; }
for package in quorvel lorvane vornex; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || fail "$package is not installed"
done
man -P cat quorvel 2>/dev/null | grep -q 'terminal console' || fail "man quorvel shows no page"
if command -v gio >/dev/null; then
  printf 'p.\n' > "$scratch/a.prl"
  gio info -a standard::content-type "$scratch/a.prl" 2>&1 | grep -q 'text/x-quorvel-source' ||
    fail "a .prl file is not taken for a Quorvel source"
  out="$(gio mime text/x-quorvel-source 2>&1)"
  grep -q 'lorvane.desktop' <<<"$out" || fail "Quorvel sources do not open with Lorvane: $out"
fi
bash "$here/check_installed.sh" / || failures=$((failures + 1))

DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq quorvel lorvane vornex > "$scratch/apt.log" 2>&1 ||
  { cat "$scratch/apt.log"; exit 1; }
for left in /usr/bin/quorvel /usr/bin/Lorvane /usr/lib/quorvel /usr/share/doc/quorvel /usr/share/quorvel; do
  [ ! -e "$left" ] || fail "$left is left after apt-get purge"
done
[ "$failures" -eq 0 ] && echo "apt install: all checks passed"
exit "$failures"
INSIDE
