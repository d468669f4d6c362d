#!/usr/bin/env bash
# The data grid in a real window: the check program on the Qt backend under a
# virtual display, driven only with xdotool. A new name typed into a cell and
# confirmed with Enter is in the table once the row is left and shows in the
# cell; a number column given a text it cannot read shows the field's error and
# keeps the editor open on the typed text; a header click in grid mode sorts
# nothing.
#
#   real_window.sh BIN_DIR SHOT_DIR
#
# The program saves the window after each change (N-state.png), the script the
# screen with the error box up (error-box.png), for a person to look at.
set -euo pipefail
source "$(dirname "$0")/../../../platform/tests/window/window_kit.sh"

if [ "${1:-}" = "--inside" ]; then
  shift
  bin="$1" shots="$2" log="$3"
  # Replaces the editor's text by typing.
  retype() {
    xdotool key --delay 30 End
    for _ in $(seq 12); do xdotool key --delay 20 BackSpace; done
    xdotool type --delay 60 "$1"
  }

  export LITEOCI_CONFIG_DIR="$scratch/config"
  "$bin/dbgrid_window_check" "$shots" >"$log" 2>&1 &
  pid=$!
  trap 'kill $pid 2>/dev/null || true' EXIT
  rect_shown Header.2
  expect '^state rec=1 ds=browse editing=0 '

  # NAME of record 3: typed, Enter, Down; the table holds it and the cell shows it.
  click Cell.1.2
  expect '^state rec=3 '
  retype miller
  expect '^state rec=3 ds=edit editing=1 editor=miller '
  xdotool key Return
  expect '^state rec=3 ds=edit editing=0 editor= cell=miller '
  xdotool key Down
  expect '^state rec=4 ds=browse .* stored=miller,30 '
  xdotool key Up
  expect '^state rec=3 ds=browse editing=0 editor= cell=miller stored=miller,30 '

  # QTY refuses "1-2": the field's error, the editor still open on the text.
  click Cell.2.2
  retype 1-2
  expect '^state rec=3 ds=edit editing=1 editor=1-2 '
  xdotool key Return
  sleep 1
  import -window root "$shots/error-box.png"
  box=$(xdotool search --onlyvisible --name '^Grid Check$' 2>/dev/null | wc -l)
  [ "$box" -ge 2 ] || fail "no error box over the window"
  xdotool key Return
  sleep 0.5
  expect '^state rec=3 ds=edit editing=1 editor=1-2 '
  retype 45
  xdotool key Return
  xdotool key Down
  expect '^state rec=4 ds=browse .* stored=miller,45 '

  # A header click in grid mode leaves the rows and the header as they were.
  click Header.1
  sleep 1
  last_state | grep -Eq ' sort=0 first=1$' || fail "the header sorted: $(last_state)"
  import -window root "$shots/after-header-click.png"
  kill $pid 2>/dev/null || true
  exit 0
fi

bin="$(cd "$1" && pwd)"
window_setup "$2"
scratch_database scott/tiger
export scratch
on_display 800x600 "${check_program_env[@]}" -- "$bin" "$shots" "$scratch/log"
echo "Screenshots in $shots"
