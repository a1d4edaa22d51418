#!/usr/bin/env bash
# Runs neovim.lua in a headless Neovim against quorvel-lsp ($1) on a two-file project.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
printf 'start.\nfoo bar baz.\nmain :- helper(X), missing, print(X).\n' > "$dir/main.prl"
printf '%% helpers\nhelper(1).\n' > "$dir/helpers.prl"
printf 'main.prl\nhelpers.prl\n' > "$dir/demo.ntr"
printf 'start :- true.\n' >> "$dir/helpers.prl"
# Neovim 0.7 has no -l: the script runs as an Ex command
QUORVEL_LSP="$1" TEST_DIR="$dir" HOME="$dir" XDG_CONFIG_HOME="$dir" XDG_DATA_HOME="$dir" XDG_STATE_HOME="$dir" \
  timeout 60 nvim --headless -u NONE -i NONE -n -c "luafile $here/neovim.lua" -c 'qa!'
