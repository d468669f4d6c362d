#!/usr/bin/env bash
# The node editor of "Create Drill Down" on the real program under a virtual
# display, driven only with xdotool: with a change pending in a node's
# Description, a click on another node in the tree asks "Save changes to the
# repository?"; Yes posts the change and shows the node clicked, No drops it and
# shows the node clicked, Cancel stays on the node changed with its change. The
# navigator's Cancel drops a change and its Refresh reads the repository again,
# showing a node another program renamed and one it added, on the node the user
# was on.
# After each step the Description (copied out through the clipboard) is the
# node's the tree highlights (the row painted in the selection's colour), and
# the repository, read with a fresh query, holds what the answer said.
#
#   node_editor.sh BIN_DIR SHOT_DIR     (BIN_DIR holds veltrane, veltrane-sample, liteoci-sql)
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
TREE_TOP=$((23 + 40 + 26 + 2)) TREE_ROW=$((23 + 40 + 26 + 14))
NODE_X=$((4 + 213 + 4)) NODE_Y=$((23 + 40 + 23))
# The navigator over the repository (161, 56 on the page), buttons 23 wide:
# Cancel the ninth, Refresh the tenth.
NAV_X=$((NODE_X + 161)) NAV_Y=$((NODE_Y + 56 + 11))

if [ "${1:-}" = "--inside" ]; then
  shift
  bin="$1" shots="$2" log="$3" scratch="$4"
  # The description of node ID as the database holds it now.
  stored() { sql "select DESCRIPTION from UDDSQL where RECORDID = $1;" | tail -n +2; }
  # SQL run by another program on the same database, in UTF-8 whatever the locale.
  sql() { NLS_LANG=AMERICAN_AMERICA.AL32UTF8 "$bin/liteoci-sql" QORVEX/QORVEX@VELTRANE <<<"$1"; }
  # Its caption lies at the bottom of the side bar while "Run Drill Down" shows.
  create_group() { at "$main" $((818 / 2)) $((572 - 16)); sleep 0.5; }
  node() { at "$main" 45 $((TREE_ROW + 16 * $1)); }
  description_field() { at "$main" $((NODE_X + 90 + 100)) $((NODE_Y + 4 + 10)); }
  # The text of the Description field, copied through the clipboard.
  shown() {
    printf '(nothing copied)' | xclip -selection clipboard
    description_field
    xdotool key Home shift+End ctrl+c
    sleep 0.3
    xclip -selection clipboard -o
  }

  # The row of the tree (0 to 4) painted in the selection's colour: navy while
  # the tree has the focus, grey without it.
  highlighted() {
    local WINDOW X Y WIDTH HEIGHT SCREEN row n best=none most=0
    eval "$(xdotool getwindowgeometry --shell "$main")"
    for row in 0 1 2 3 4; do
      n=$(import -window root -crop "150x14+$((X + 30))+$((Y + TREE_TOP + 5 + 16 * row))" -depth 8 txt:- |
        grep -Ec '#(000080|C0C0C0)' || true)
      [ "$n" -gt "$most" ] && most=$n best=$row
    done
    echo "$best"
  }
  # shows WHAT ROW DESCRIPTION: the tree highlights ROW and the fields show its DESCRIPTION.
  shows() {
    local row text
    row=$(highlighted)
    text=$(shown)
    [ "$row" = "$2" ] && [ "$text" = "$3" ] ||
      fail "$1: the tree highlights row $row and the fields show \"$text\", not row $2 and \"$3\""
  }
  # holds WHAT ID DESCRIPTION: what the repository holds for node ID.
  holds() {
    local text
    text=$(stored "$2")
    [ "$text" = "$3" ] || fail "$1: node $2 is stored as \"$text\", not \"$3\""
  }
  # The question on leaving a changed node, answered by a key of the box.
  answer() {
    local box
    box=$(window '^Confirm$' "a click on another node with a change pending")
    shot "$1"
    focus "$box"
    xdotool key "$2"
    gone '^Confirm$' "$2 on the question"
    sleep 0.5
  }
  # No question comes within a second.
  unasked() {
    sleep 1
    [ -z "$(xdotool search --onlyvisible --name '^Confirm$' 2>/dev/null || true)" ] || fail "$1 asked"
  }
  # Text typed at the end of the Description.
  append() {
    description_field
    xdotool key End
    type_text "$1"
  }

  # 1. ADMIN's "Create Drill Down": the roots Customers, Orders in period, Top
  # customers in period and Users; the third selected.
  start_program
  log_on admin admin
  create_group
  node 2
  shot 1-top.png
  shows "a click on Top customers in period" 2 "Top customers in period"

  # 2. Q typed, a click on Customers; Cancel stays on the node changed, with its change.
  append Q
  node 0
  answer 2-ask.png Escape
  shot 2-stayed.png
  shows "Cancel on the question" 2 "Top customers in periodQ"
  holds "Cancel on the question" 7 "Top customers in period"

  # 3. Customers again: No drops the change and shows Customers.
  node 0
  answer 3-ask.png n
  shot 3-dropped.png
  shows "No on the question" 0 "Customers"
  holds "No on the question" 7 "Top customers in period"

  # 4. A change given up with Escape is none: Orders in period follows unasked.
  append X
  xdotool key Escape
  node 1
  unasked "a change given up"
  shows "a click after Escape" 1 "Orders in period"
  holds "a click after Escape" 1 "Customers"

  # 5. Top customers in period, Q typed, a click on Users: Yes posts it and shows Users.
  node 2
  append Q
  node 3
  answer 5-ask.png y
  shot 5-posted.png
  shows "Yes on the question" 3 "Users"
  holds "Yes on the question" 7 "Top customers in periodQ"

  # 6. Z typed into Users, the navigator's Cancel: the change goes, Users stays;
  # a click on Customers then shows Customers unasked.
  append Z
  at "$main" $((NAV_X + 23 * 8 + 11)) "$NAV_Y"
  shot 6-cancelled.png
  shows "the navigator's Cancel" 3 "Users"
  holds "the navigator's Cancel" 8 "Users"
  node 0
  unasked "a click after Cancel"
  shows "a click after Cancel" 0 "Customers"

  # 7. On Orders in period, while another program renames Users and adds a
  # root, the navigator's Refresh shows both and stays on Orders in period.
  node 1
  renamed='Benutzer für 5 € bei 20 °C, Ø 3'
  sql "update UDDSQL set DESCRIPTION = '$renamed' where RECORDID = 8;
insert into UDDSQL (RECORDID, PARENTID, DESCRIPTION, GROUPNAME, UGROUP, IMGINDEX)
  values (10, -1, 'Neuer Knoten', 'SALES', 0, 0);
commit;" >/dev/null
  at "$main" $((NAV_X + 23 * 9 + 11)) "$NAV_Y"
  sleep 1
  shot 7-refreshed.png
  shows "the navigator's Refresh" 1 "Orders in period"
  node 3
  shows "a click on the node renamed" 3 "$renamed"
  node 4
  shows "a click on the node added" 4 "Neuer Knoten"
  holds "the end" 7 "Top customers in periodQ"

  quit_program
  exit 0
fi

bin="$(cd "$1" && pwd)"
window_setup "$2" xclip compare
fresh_home
"${clean[@]}" "$bin/veltrane-sample" install >/dev/null
on_display 1280x1024 "${clean[@]}" -- "$bin" "$shots" "$scratch/veltrane.log" "$scratch"
echo "Screenshots in $shots"
