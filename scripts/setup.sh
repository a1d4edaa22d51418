#!/usr/bin/env bash
# Installs the system packages the build needs, when they are missing.
set -euo pipefail
# Qt 6 Widgets for the desktop program (the offscreen platform for its tests), Xvfb, xdotool and xclip
# for its end-to-end test and screenshot; clang and its runtime for the fuzz targets; lighttpd, curl and
# chromium for the web service's integration tests; locale data, for a test under a decimal-comma locale;
# nlohmann-json for the service's JSON answers, libfcgi for its FastCGI mode, apache2 to check its
# configuration and wrk for its load benchmark; scdoc, librsvg2-bin, dpkg-dev and file to make the man
# pages, the icon's bitmaps and the packages, and lintian, desktop-file-utils, shared-mime-info,
# libglib2.0-bin (gio) and man-db to check them; Neovim as a client in the language server's test;
# SWI-Prolog, whose answers the standard-mode programs' test compares with.
packages=(cmake ninja-build g++ libgtest-dev libedit-dev pkg-config ccache
  qt6-base-dev qt6-qpa-plugins libgl-dev fonts-dejavu-core xvfb xauth xdotool xclip
  clang libclang-rt-14-dev lighttpd curl chromium locales nlohmann-json3-dev libfcgi-dev apache2 wrk
  scdoc librsvg2-bin dpkg-dev file lintian desktop-file-utils shared-mime-info libglib2.0-bin man-db neovim
  swi-prolog-nox)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}" >/dev/null
fi
if ! locale -a 2>/dev/null | grep -qi '^de_DE.utf8$'; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "de_DE.UTF-8 not made; the decimal-comma test will be skipped" >&2
fi
