#!/usr/bin/env bash
# The standard controls in a real window: the check program on the Qt backend
# under a virtual display, driven only with xdotool and read with xprop. Alt
# and a caption's letter press a button and toggle a box, Alt+Down leaves a
# combo's list open and the menu bar alone, a right click in an edit opens its
# menu and "Select All" selects the text, the desktop knows the window by its
# caption from the first paint.
#
#   real_window.sh PROGRAM SHOT_DIR
#
# The screenshots (1-window.png, 2-dropped.png, 3-context.png, 4-check-4x.png,
# 5-radio-4x.png) are for a person to look at.
set -euo pipefail

if [ "${1:-}" = "--inside" ]; then
  shift
  prog="$1" shots="$2" log="$3"
  fail() {
    echo "FAIL: $*" >&2
    echo "--- program output:" >&2
    cat "$log" >&2
    exit 1
  }
  last_state() { grep '^state ' "$log" | tail -1 || true; }
  # Waits (5 s at most) for the program's state line to match.
  expect() {
    for _ in $(seq 20); do
      last_state | grep -Eq "$1" && return 0
      sleep 0.25
    done
    fail "expected state /$1/, last: $(last_state)"
  }
  # "left top width height" of a control on the screen.
  rect() { grep "^rect $1 " "$log" | head -1 | cut -d' ' -f3-; }
  # Moves to a point of a control (x from its left, middle height) and clicks a button.
  click_in() {
    local x y w h
    read -r x y w h <<<"$(rect "$1")"
    xdotool mousemove $((x + $2)) $((y + h / 2)) click "$3"
  }
  shot() { sleep 0.3; import -window root "$shots/$1"; }
  zoom() {
    local x y w h
    read -r x y w h <<<"$(rect "$1")"
    convert "$shots/1-window.png" -crop "${w}x${h}+${x}+${y}" +repage -scale 400% "$shots/$2"
  }

  "$prog" >"$log" 2>&1 &
  pid=$!
  w=""
  for _ in $(seq 240); do
    w=$(xdotool search --onlyvisible --name '^Platform Check$' 2>/dev/null | head -1 || true)
    [ -n "$w" ] && break
    sleep 0.25
  done
  [ -n "$w" ] || fail "no window within 60 seconds"
  # The desktop has the caption as soon as the window shows, and the program's class.
  name=$(xprop -id "$w" _NET_WM_NAME)
  [[ "$name" == *'= "Platform Check"' ]] || fail "the desktop's title is $name"
  class=$(xprop -id "$w" WM_CLASS)
  [[ "$class" == *'"platform_window_check"'* ]] || fail "the window's class is $class"
  for _ in $(seq 40); do grep -q '^rect Edit ' "$log" && break; sleep 0.25; done
  xdotool windowfocus --sync "$w" 2>/dev/null || true
  shot 1-window.png
  zoom AutoCommit 4-check-4x.png
  zoom First 5-radio-4x.png

  # Alt+C presses "&Copy" and leaves the focus in the edit; Alt+A toggles "&Auto commit".
  click_in Edit 60 1
  expect 'focus=Edit$'
  xdotool key alt+c
  expect 'copies=1 .*focus=Edit$'
  xdotool key alt+a
  expect 'auto=1 .*focus=AutoCommit$'
  xdotool key alt+a
  expect 'auto=0 '

  # Alt+Down opens the combo's list; releasing Alt leaves it open and the menu bar inactive.
  click_in Combo 20 1
  expect 'focus=Combo$'
  xdotool key alt+Down
  expect 'dropped=1 menu=0 '
  sleep 0.5
  expect 'dropped=1 menu=0 '
  shot 2-dropped.png
  xdotool key Escape
  expect 'dropped=0 menu=0 '

  # A right click in the edit opens its menu; "Select &All" selects the whole text.
  click_in Edit 30 1
  expect 'sel=[0-9]+,0 focus=Edit$'
  click_in Edit 30 3
  expect 'popup=1 '
  shot 3-context.png
  xdotool key a
  expect 'popup=0 sel=0,18 focus=Edit$'

  # File, Exit ends the program.
  xdotool key alt+f
  expect 'menu=1 '
  xdotool key x
  for _ in $(seq 40); do kill -0 "$pid" 2>/dev/null || break; sleep 0.25; done
  kill -0 "$pid" 2>/dev/null && { kill "$pid"; fail "the program did not end on File, Exit"; }
  wait "$pid" || fail "the program ended with status $?"
  exit 0
fi

prog="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
shots="$2"
for tool in xvfb-run xdotool xprop import convert; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (./test installs it)" >&2; exit 1; }
done
mkdir -p "$shots"
shots="$(cd "$shots" && pwd)"
rm -f "$shots"/*.png
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
env -u QT_QPA_PLATFORM VELTRANE_BACKEND=qt xvfb-run -a -s '-screen 0 800x600x24' "$0" --inside "$prog" "$shots" "$log"
echo "Screenshots in $shots"
