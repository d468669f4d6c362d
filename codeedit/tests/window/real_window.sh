#!/usr/bin/env bash
# The code editor in a real window: proportional text whose rows have heights
# of their own, on the Qt backend under a virtual display, driven only with
# xdotool. A click low in a tall row puts the caret on that row; after typing,
# deleting the large word of a row (the rows below move up), Page Down, the
# wheel and arrow keys, the screen is what a full repaint of the window shows.
#
#   real_window.sh CHECK_PROGRAM SHOT_DIR
#
# The screenshots (N-NAME.png, as the edits left the window) stay for a person to look at.
set -euo pipefail
source "$(dirname "$0")/../../../platform/tests/window/window_kit.sh"

if [ "${1:-}" = "--inside" ]; then
  shift
  program="$1" shots="$2" log="$3"
  start_check "$program"
  rect_shown Row.0
  expect '^state caret=0,0 top=0 '
  w=$(window '^Memo Check$' "the check program")
  focus "$w"
  repaints=0 n=0
  # same_as_repaint NAME: the editor's pixels now are those of a full repaint.
  same_as_repaint() {
    local x y cw chh diff
    n=$((n + 1))
    sleep 0.7
    read -r x y cw chh <<<"$(rect Memo)"
    import -window root -crop "${cw}x${chh}+${x}+${y}" +repage "$shots/$n-$1.png"
    repaints=$((repaints + 1))
    kill -USR1 "$pid"
    for _ in $(seq 60); do grep -q "^repainted $repaints\$" "$log" && break; sleep 0.25; done
    grep -q "^repainted $repaints\$" "$log" || fail "no full repaint ($1)"
    sleep 0.7
    import -window root -crop "${cw}x${chh}+${x}+${y}" +repage "$scratch/full.png"
    diff=$(compare -metric AE "$shots/$n-$1.png" "$scratch/full.png" "$shots/$n-$1-diff.png" 2>&1 || true)
    [ "$diff" = "0" ] || fail "$1: $diff pixels differ from a full repaint (see $n-$1-diff.png)"
    rm -f "$shots/$n-$1-diff.png"
  }
  same_as_repaint start

  # Low in the tall first row, and in the row below it.
  read -r x y rw rh <<<"$(rect Row.0)"
  xdotool mousemove $((x + 60)) $((y + rh - 3)) click 1
  expect '^state caret=[0-9]+,0 top=0 '
  read -r x y rw rh <<<"$(rect Row.1)"
  xdotool mousemove $((x + 60)) $((y + rh - 3)) click 1
  expect '^state caret=[0-9]+,1 top=0 '
  type_text "typed "
  expect '^state caret=[0-9]+,1 top=0 '
  same_as_repaint typed

  # The large word of the first row goes: the rows below move up.
  xdotool key ctrl+Home Right Right Right BackSpace BackSpace BackSpace
  expect '^state caret=0,0 top=0 '
  same_as_repaint row-shrunk
  type_text "HUGE"
  same_as_repaint typed-at-start

  xdotool key Next
  expect '^state caret=[0-9]+,[1-9][0-9]* top=[1-9]'
  same_as_repaint page-down
  xdotool click --repeat 3 5
  sleep 0.5
  same_as_repaint wheel
  xdotool key Down Down Down Up
  same_as_repaint arrows
  xdotool key Prior
  same_as_repaint page-up
  kill $pid 2>/dev/null || true
  exit 0
fi

program="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
window_setup "$2" compare
export scratch
on_display 800x600 "${check_program_env[@]}" -- "$program" "$shots" "$scratch/log"
echo "Screenshots in $shots"
