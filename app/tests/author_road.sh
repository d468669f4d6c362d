#!/usr/bin/env bash
# An author's road on the real program under a virtual display, driven only with
# xdotool: in "Create Drill Down", a trial run of "Orders of customer" with
# CUST_ID given "abc" shows the database's error in a box; a trial run of
# "Customers" says at the first key typed into a cell why its records (read
# without ROWID) cannot be edited; in the users' grid a click into another
# user's name followed by typing changes that name, and so it does in the trial
# grid of "Users" (read with ROWID); then the description
# of "Customers", changed and not posted, makes closing the main window ask
# "Save changes to the repository?": Cancel keeps the window, No drops the
# change and Yes (after a new logon and a change typed and pasted from another
# program with letters past ASCII, the client asked for UTF-8 by NLS_LANG) posts
# it, each read back from the database with a fresh query: a byte a character.
#
#   author_road.sh BIN_DIR SHOT_DIR     (BIN_DIR holds veltrane, veltrane-sample, liteoci-sql)
#
# A screenshot is saved at each numbered step (SHOT_DIR/N-*.png) for a person to look at.
#
# Positions are the forms' own, from resources/*.dfm, measured from each
# window's top left corner: a sizeable window's client starts at (4, 23) and a
# dialog's at (3, 22), below their frame and caption.
set -euo pipefail
source "$(dirname "$0")/program_kit.sh"

# In "Create Drill Down" the group's content starts below the two side-bar
# captions (20 each): the tree's tool bar (26), then the tree, rows 16 high; the
# node page right of the tree (210) and the splitter (3), below its tabs (23).
TREE_ROW=$((23 + 40 + 26 + 14)) NODE_X=$((4 + 213 + 4)) NODE_Y=$((23 + 40 + 23))
# The users' grid on the Configuration tab (the third), in its "User Maintenance"
# box (8, 112), at (8, 66) in it: a panel 61 high per user, its three edits 24 down.
USERS_X=$((NODE_X + 4 + 8 + 8)) USERS_Y=$((NODE_Y + 4 + 112 + 66)) PANEL=61

if [ "${1:-}" = "--inside" ]; then
  shift
  bin="$1" shots="$2" log="$3"
  # The description of node 1 as the database holds it now.
  description() {
    "$bin/liteoci-sql" QORVEX/QORVEX@VELTRANE <<<"select DESCRIPTION from UDDSQL where RECORDID = 1;" | tail -n +2
  }
  # The users' names as the database holds them now, on one line.
  user_names() {
    "$bin/liteoci-sql" QORVEX/QORVEX@VELTRANE <<<"select UNAME from VTUSER order by UNAME;" | tail -n +2 |
      paste -sd' '
  }
  # Its caption lies at the bottom of the side bar while "Run Drill Down" shows.
  create_group() { at "$main" $((818 / 2)) $((572 - 16)); sleep 0.5; }
  # "Customers", the first row of the tree, and its description changed to Text.
  change_description() {
    at "$main" 55 "$TREE_ROW"
    at "$main" $((NODE_X + 90 + 100)) $((NODE_Y + 4 + 10))
    xdotool key End
    type_text "$1"
  }
  # Closing the main window asks; the answer is a key of the box.
  close_and_answer() {
    at "$main" $((818 - 12)) 11
    local box
    box=$(window '^Confirm$' "closing with a change not posted")
    shot "$1"
    focus "$box"
    xdotool key "$2"
    gone '^Confirm$' "$2 on the box"
  }

  # 1. ADMIN's main window, the "Create Drill Down" group.
  start_program
  log_on admin admin
  create_group
  shot 1-create.png

  # 2. "Orders of customer", the first child of "Customers", tried with CUST_ID "abc".
  at "$main" 16 "$TREE_ROW"
  at "$main" 70 $((TREE_ROW + 16))
  at "$main" $((NODE_X + 11)) $((NODE_Y + 56 + 11))
  params=$(window '^Query Parameters$' "the trial run of Orders of customer")
  at "$params" $((3 + 128 + 60)) $((22 + 34 + 2 + 18 + 9))
  type_text abc
  shot 2-params.png
  at "$params" $((3 + 306 + 40)) $((22 + 150 + 12))
  gone '^Query Parameters$' "OK in Query Parameters"
  # The box over the main window, both named "Veltrane".
  for _ in $(seq 40); do
    [ "$(xdotool search --onlyvisible --name '^Veltrane$' 2>/dev/null | wc -l)" -ge 2 ] && break
    sleep 0.25
  done
  [ "$(xdotool search --onlyvisible --name '^Veltrane$' 2>/dev/null | wc -l)" -ge 2 ] || fail "no box for the failed trial run"
  shot 2-trial-error.png
  xdotool key Return
  sleep 0.5

  # 2b. "Customers" tried (its SQL has no ROWID): the first key typed into a
  # cell already says why the record cannot be edited.
  at "$main" 55 "$TREE_ROW"
  at "$main" $((NODE_X + 11)) $((NODE_Y + 56 + 11))
  params=$(window '^Query Parameters$' "the trial run of Customers")
  at "$params" $((3 + 306 + 40)) $((22 + 150 + 12))
  gone '^Query Parameters$' "OK in Query Parameters"
  sleep 1
  # The NAME cell of the first row of the trial grid.
  at "$main" $((4 + 213 + 4 + 130)) $((23 + 40 + 23 + 360))
  xdotool key z
  for _ in $(seq 20); do
    [ "$(xdotool search --onlyvisible --name '^Veltrane$' 2>/dev/null | wc -l)" -ge 2 ] && break
    sleep 0.25
  done
  [ "$(xdotool search --onlyvisible --name '^Veltrane$' 2>/dev/null | wc -l)" -ge 2 ] ||
    fail "the first key typed into the trial grid said nothing"
  shot 2-edit-refused.png
  xdotool key Return
  sleep 0.5
  xdotool key Escape

  # 2c. The users, on the Configuration tab: a click into ADMIN's password, then
  # one into CLERK's user name, on the panel of a user not current; what is typed
  # next goes into that name, and Up stores it.
  at "$main" $((NODE_X + 200)) $((23 + 40 + 10))
  sleep 1
  at "$main" $((USERS_X + 150 + 60)) $((USERS_Y + 24 + 10))
  at "$main" $((USERS_X + 8 + 100)) $((USERS_Y + PANEL + 24 + 10))
  type_text X
  shot 2c-user-typed.png
  xdotool key Up
  sleep 1
  [ "$(user_names)" = "ADMIN CLERKX" ] || fail "the name typed after the click went elsewhere: $(user_names)"
  # Back on "Design Drill Down".
  at "$main" $((NODE_X + 50)) $((23 + 40 + 10))
  sleep 0.5

  # 2d. "Users" tried (its SQL, changed before the start, reads ROWID, so its
  # records can be edited): a click into ADMIN's group and 100 typed there (its
  # editor open), then a click into CLERKX's name in the next row; what is typed
  # next replaces that name, as typing into a cell of the current row does, and
  # Up stores it.
  at "$main" 55 $((TREE_ROW + 5 * 16))
  at "$main" $((NODE_X + 11)) $((NODE_Y + 56 + 11))
  sleep 1.5
  at "$main" $((NODE_X + 224)) $((NODE_Y + 360))
  type_text 100
  at "$main" $((NODE_X + 97)) $((NODE_Y + 360 + 18))
  type_text CLERK
  shot 2d-trial-typed.png
  xdotool key Up
  sleep 1
  [ "$(user_names)" = "ADMIN CLERK" ] || fail "the name typed after the click into the trial grid went elsewhere: $(user_names)"

  # 3. The description changed: Cancel on the question keeps the window and the change.
  change_description " X"
  shot 3-changed.png
  close_and_answer 3-ask.png Escape
  sleep 1
  [ -n "$(xdotool search --onlyvisible --name '^Veltrane$' 2>/dev/null || true)" ] || fail "Cancel closed the main window"
  [ "$(description)" = "Customers" ] || fail "Cancel posted: $(description)"
  shot 3-cancelled.png

  # 4. No drops the change; the window closes.
  close_and_answer 4-ask.png n
  gone '^Veltrane$' "No on the question"
  [ "$(description)" = "Customers" ] || fail "No posted: $(description)"

  # 5. A new logon, letters past ASCII typed and pasted from another program, Yes posts them.
  log_on admin admin
  create_group
  printf ' Zoë €' | xclip -selection clipboard
  change_description " Müller"
  xdotool key ctrl+v
  shot 5-typed.png
  close_and_answer 5-ask.png y
  gone '^Veltrane$' "Yes on the question"
  [ "$(description)" = "Customers Müller Zoë €" ] || fail "Yes did not post: $(description)"
  stored=$("$bin/liteoci-sql" QORVEX/QORVEX@VELTRANE <<<"select length(DESCRIPTION) || ' ' ||
lengthb(DESCRIPTION) from UDDSQL where RECORDID = 1;" | tail -n +2)
  [ "$stored" = "22 22" ] || fail "the description is not stored a byte a character: $stored"
  shot 5-posted.png
  focus "$logon"
  xdotool key Escape
  ended "Exit on the logon window"
  exit 0
fi

bin="$(cd "$1" && pwd)"
window_setup "$2" xclip
fresh_home
"${clean[@]}" "$bin/veltrane-sample" install >/dev/null
"${clean[@]}" "$bin/liteoci-sql" QORVEX/QORVEX@VELTRANE >/dev/null <<<"update UDDSQL set SQLTEXT =
'select ROWID, UNAME, UGROUP from VTUSER order by UNAME' where RECORDID = 8; commit;"
on_display 1280x1024 "${clean[@]}" NLS_LANG=AMERICAN_AMERICA.AL32UTF8 -- \
  "$bin" "$shots" "$scratch/veltrane.log"
echo "Screenshots in $shots"
