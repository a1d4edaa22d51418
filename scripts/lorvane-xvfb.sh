# Sourced by the scripts that drive Lorvane under Xvfb: a scratch folder in $work, removed at exit
# with Xvfb and Lorvane, and start_lorvane SCREEN PROGRAM LOG, which starts Xvfb on a free display
# and the program on it (its process in $app); window PATTERN and focus ID for driving it;
# console_text LINE [COUNT] to read the run console.
work="$(mktemp -d)"
xvfb="" app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

start_lorvane() {
  # Xvfb takes a free display itself and names it: two runs started at once never share one.
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -1 "$work/display")"
  for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
  HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work" "$2" >"$3" 2>&1 &
  app=$!
}

# The id of the visible window named by the pattern $1. xdotool gives up with BadWindow when a
# window goes while it searches: search again.
window() {
  local id=""
  for _ in $(seq 5); do
    id="$(timeout 20 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -1 || true)"
    [ -n "$id" ] && break
    sleep 0.5
  done
  echo "$id"
}
focus() { xdotool windowfocus --sync "$1" 2>/dev/null || true; sleep 0.6; }

# The focused run console's text, read through the clipboard, once it holds the line $1 (at least $2 times).
console_text() {
  local text=""
  for _ in $(seq 20); do
    xdotool key ctrl+a ctrl+c
    sleep 0.3
    text="$(timeout 5 xclip -o -selection clipboard 2>/dev/null || true)"
    [ "$(grep -cxF -- "$1" <<<"$text" || true)" -ge "${2:-1}" ] && break
    sleep 0.5
  done
  xdotool key ctrl+End
  printf '%s\n' "$text"
}
