#!/usr/bin/env bash
# The builder's area and grid in a real window: the check program on the Qt
# backend under a virtual display, driven only with xdotool. A drag from EMP's
# ENAME onto DEPT's DNAME links the two items; a drag of EMP's caption bar moves
# the box and its link. DEPT's LOC dropped on the grid's column 1 goes before
# EMPNO, and a right click on it opens its properties.
#
#   real_window.sh BIN_DIR SHOT_DIR
#
# The program saves the window after each change (N-state.png), the script the
# screen with the properties dialog up (dialog-over-form.png), for a person to look at.
set -euo pipefail
source "$(dirname "$0")/../../../platform/tests/window/window_kit.sh"

if [ "${1:-}" = "--inside" ]; then
  shift
  bin="$1" shots="$2" log="$3"

  export LITEOCI_CONFIG_DIR="$scratch/config"
  "$bin/querybuilder_window_check" "$shots" >"$log" 2>&1 &
  pid=$!
  trap 'kill $pid 2>/dev/null || true' EXIT
  rect_shown Grid.3.2
  expect '^state links= emp=20,10 '

  # ENAME onto DNAME: one link, both items marked, the box where it was.
  drag "$(point EMP.1 40)" "$(point DEPT.1 40)"
  expect '^state links=EMP:1-DEPT:1/11 emp=20,10 follows=1 .*capture=0'
  # The caption bar by (+40, +30): the box moves by exactly that, the link follows.
  read -r cx cy <<<"$(point EMP.caption 30)"
  drag "$cx $cy" "$((cx + 40)) $((cy + 30))"
  expect '^state links=EMP:1-DEPT:1/11 emp=60,40 follows=1 .*capture=0'
  # LOC onto the grid's first field column.
  drag "$(point DEPT.2 40)" "$(point Grid.1.2)"
  expect '^state .* grid=LOC,EMPNO ticked=EMP.0,DEPT.2 '
  read -r gx gy <<<"$(point Grid.1.2)"
  xdotool mousemove "$gx" "$gy" click 3
  expect '^state .* dialog=Field Properties:LOC,SCOTT.DEPT,B,VARCHAR2$'
  sleep 0.5
  # The whole screen: the dialog over the form.
  import -window root "$shots/dialog-over-form.png"
  xdotool key Escape
  expect '^state .* grid=LOC,EMPNO .* dialog=$'
  sleep 0.5
  kill $pid 2>/dev/null || true
  exit 0
fi

bin="$(cd "$1" && pwd)"
window_setup "$2"
scratch_database scott/tiger
export scratch
on_display 800x600 "${check_program_env[@]}" -- "$bin" "$shots" "$scratch/log"
echo "Screenshots in $shots"
