#!/usr/bin/env bash
# Installs the system packages the build needs, when they are missing.
set -euo pipefail
# clang for the fuzz targets; Qt 6 Widgets for the desktop program (the offscreen platform
# for its tests), Xvfb, xdotool and xclip for its end-to-end test and screenshot.
packages=(cmake ninja-build g++ libgtest-dev libedit-dev pkg-config ccache
  clang libclang-rt-14-dev qt6-base-dev qt6-qpa-plugins libgl-dev fonts-dejavu-core xvfb xauth xdotool xclip)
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
