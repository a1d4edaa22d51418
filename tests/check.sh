# Sourced by the test scripts: `check DESCRIPTION COMMAND...` runs the command and, when it
# fails, prints "FAIL DESCRIPTION" and sets `failed` to 1.
failed=0
check() {
  local what="$1"
  shift
  if ! "$@"; then
    echo "FAIL $what"
    failed=1
  fi
}
