#!/usr/bin/env bash
# A query that never ends, stopped by the user on the real program under a
# virtual display, driven only with xdotool: "Users" is made to count for ever;
# run from the root list, its box "Query running" comes up after a second and
# its Cancel button stops it, the error says so, and the main window answers
# again (a double click on "Customers" asks its parameters); tried in "Create
# Drill Down", Escape on the box stops it, then Cancel Query on the tool bar,
# and the node tried again with its SQL retyped shows its rows.
#
#   stop_query.sh BIN_DIR SHOT_DIR     (BIN_DIR holds veltrane, veltrane-sample, liteoci-sql)
#
# A screenshot is saved at each numbered step (SHOT_DIR/N-*.png) for a person to look at.
#
# Positions are the forms' own, from resources/*.dfm, measured from each
# window's top left corner: a sizeable window's client starts at (4, 23) and a
# dialog's at (3, 22), below their frame and caption.
set -euo pipefail
source "$(dirname "$0")/program_kit.sh"

# The root list's rows: its top in the client is 20 (caption) + 36 (banner) + 2
# (border), its rows 18 high after the title row.
ROW_Y=$((23 + 20 + 36 + 2 + 9))
# "Create Drill Down": the tree below the side bar's captions and its tool bar,
# rows 16 high; the node page right of the tree, Run Trial first on its tool bar.
TREE_ROW=$((23 + 40 + 26 + 14)) NODE_X=$((4 + 213 + 4)) NODE_Y=$((23 + 40 + 23))

if [ "${1:-}" = "--inside" ]; then
  shift
  bin="$1" shots="$2" log="$3"
  # Waits for a box over the main window (both named "Veltrane").
  second_window() {
    for _ in $(seq 80); do
      [ "$(xdotool search --onlyvisible --name '^Veltrane$' 2>/dev/null | wc -l)" -ge 2 ] && return
      sleep 0.25
    done
    fail "no box over the main window ($1)"
  }

  # 1. ADMIN's main window.
  start_program
  log_on admin admin
  shot 1-main.png

  # 2. "Users", the fourth row of the root list, run: it never ends.
  at "$main" 60 $((ROW_Y + 18 * 4)) --repeat 2 --delay 80 1
  box=$(window '^Query running$' "the run of Users" 20)
  shot 2-running.png

  # 3. Cancel (92, 46 in the box, 75 x 25) stops it; the error says why.
  at "$box" $((3 + 92 + 37)) $((22 + 46 + 12))
  gone '^Query running$' "Cancel on the box"
  second_window "the stopped run"
  shot 3-stopped.png
  xdotool key Return
  sleep 0.5
  [ "$(xdotool search --onlyvisible --name '^Veltrane$' 2>/dev/null | wc -l)" = 1 ] || fail "the error box stayed"

  # 4. The main window answers: "Customers" asks its parameters.
  at "$main" 60 $((ROW_Y + 18)) --repeat 2 --delay 80 1
  params=$(window '^Query Parameters$' "a double click on Customers after the stop")
  shot 4-answers.png
  focus "$params"
  xdotool key Escape
  gone '^Query Parameters$' "Escape in Query Parameters"

  # 5. In "Create Drill Down" (its caption at the bottom of the side bar) a trial
  # of "Users" (the tree's fourth row), stopped with Escape on the box.
  at "$main" $((818 / 2)) $((572 - 16))
  sleep 0.5
  at "$main" 55 $((TREE_ROW + 3 * 16))
  at "$main" $((NODE_X + 11)) $((NODE_Y + 56 + 11))
  box=$(window '^Query running$' "the trial of Users" 20)
  shot 5-trial-running.png
  focus "$box"
  xdotool key Escape
  gone '^Query running$' "Escape on the box"
  second_window "the stopped trial"
  shot 5-trial-stopped.png
  xdotool key Return
  sleep 0.5

  # 6. Tried once more, stopped with Cancel Query on the tool bar, beside Run Trial: the main window
  # takes that click while the trial runs.
  at "$main" $((NODE_X + 11)) $((NODE_Y + 56 + 11))
  window '^Query running$' "the trial of Users once more" 20 >/dev/null
  shot 6-trial-running.png
  at "$main" $((NODE_X + 23 + 11)) $((NODE_Y + 56 + 11))
  gone '^Query running$' "Cancel Query on the tool bar"
  second_window "the trial stopped from the tool bar"
  shot 6-trial-stopped.png
  xdotool key Return
  sleep 0.5

  # 7. The same node tried again with its SQL retyped: its rows show at once.
  at "$main" $((NODE_X + 250)) $((NODE_Y + 120))
  xdotool key ctrl+a
  type_text "select UNAME, UGROUP from VTUSER order by UNAME"
  at "$main" $((NODE_X + 11)) $((NODE_Y + 56 + 11))
  sleep 2
  [ -z "$(xdotool search --onlyvisible --name '^Query running$' 2>/dev/null || true)" ] ||
    fail "the next trial ran long"
  [ "$(xdotool search --onlyvisible --name '^Veltrane$' 2>/dev/null | wc -l)" = 1 ] || fail "the next trial failed"
  shot 7-next-trial.png

  # 8. Closing asks about the retyped SQL: No keeps the node as it was; Exit ends the program.
  at "$main" $((818 - 12)) 11
  confirm=$(window '^Confirm$' "closing with the SQL retyped")
  focus "$confirm"
  xdotool key n
  gone '^Veltrane$' "No on the question"
  focus "$logon"
  xdotool key Escape
  ended "Exit on the logon window"
  exit 0
fi

bin="$(cd "$1" && pwd)"
window_setup "$2"
fresh_home
"${clean[@]}" "$bin/veltrane-sample" install >/dev/null
# Counts for ever: no row repeats, so no cycle ends it.
"${clean[@]}" "$bin/liteoci-sql" QORVEX/QORVEX@VELTRANE >/dev/null <<<"update UDDSQL set SQLTEXT =
'with C (N) as (select 1 from DUAL union all select N + 1 from C) select count(*) from C' where RECORDID = 8;
commit;"
on_display 1280x1024 "${clean[@]}" -- "$bin" "$shots" "$scratch/veltrane.log"
echo "Screenshots in $shots"
