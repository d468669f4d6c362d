#!/usr/bin/env bash
# The mouse in a data window, on the real program under a virtual display driven
# only with xdotool: "Customers" run for the names beginning with A; with the
# focus in the root list the wheel over the data grid scrolls the grid and the
# list keeps its row, with the focus in the grid the wheel over the root list
# scrolls the list and the grid keeps its row; then Set Filter, where the
# Condition drop-down shows its scroll bar, the wheel over it brings up the
# ninth condition, "IS NOT NULL", and a click chooses it: the filter on CITY
# leaves every customer but the one without a city, which "Save HTM" writes
# and python3 reads back.
#
#   filter_and_wheel.sh BIN_DIR SHOT_DIR     (BIN_DIR holds veltrane, veltrane-sample, liteoci-sql)
#
# A screenshot is saved at each numbered step (SHOT_DIR/N-*.png) for a person to look at.
#
# Positions are the forms' own, from resources/*.dfm, measured from each
# window's top left corner: a sizeable window's client starts at (4, 23) and a
# dialog's at (3, 22), below their frame and caption.
set -euo pipefail

# The data window docked in the main window (as in main_road.sh), its grid below
# the tool panel (57), the grid's border and its header (17).
DATA_X=$((4 + 228 + 5)) DATA_Y=$((23 + 20 + 28))
GRID_X=$((DATA_X + 2)) GRID_Y=$((DATA_Y + 57 + 2 + 17))
# The root list: rows 18 high below the caption, the banner, its border and title row.
LIST_X=$((4 + 2)) LIST_Y=$((23 + 20 + 36 + 2 + 18))

source "$(dirname "$0")/program_kit.sh"

if [ "${1:-}" = "--inside" ]; then
  shift
  bin="$1" shots="$2" log="$3" out="$4" scratch="$5"
  # grab NAME X Y W H: the part of the main window at (X, Y), W x H, kept as NAME.
  grab() {
    local WINDOW X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$main")"
    import -window root -crop "$4x$5+$((X + $2))+$((Y + $3))" +repage "$scratch/$1.png"
  }
  # The count of pixels in which two grabs differ.
  differ() { compare -metric AE "$scratch/$1.png" "$scratch/$2.png" null: 2>&1 || true; }
  # changes GRAB NAME WHAT: what GRAB takes differs from NAME within five seconds.
  changes() {
    local i
    for i in $(seq 10); do
      "$1" "$2-after"
      [ "$(differ "$2" "$2-after")" -gt 0 ] && return 0
      sleep 0.5
    done
    fail "$3"
  }
  # stays GRAB NAME WHAT: what GRAB takes now is NAME, pixel for pixel.
  stays() {
    "$1" "$2-after"
    [ "$(differ "$2" "$2-after")" = 0 ] || fail "$3"
  }
  # The grid's rows and the root list's, as seen now.
  grid() { grab "$1" "$GRID_X" "$GRID_Y" 500 200; }
  roots() { grab "$1" "$LIST_X" "$LIST_Y" 200 200; }
  # The pointer to (X, Y) of a window, then COUNT notches of the wheel down there.
  pointer() {
    xdotool mousemove --window "$1" "$2" "$3"
    sleep 0.5
  }
  wheel_down() { xdotool click --repeat "$1" --delay 150 5; }

  # 1. ADMIN runs "Customers" for the names like A%: the value column of Query
  # Parameters (128, 34), its rows 18 high under the title row; OK at (306, 150).
  start_program
  log_on admin admin
  run_customers $((LIST_Y + 9)) 'A' '%'
  shot 1-customers.png

  # 2. The focus in the root list (a click on its first row), the wheel over the grid.
  at "$main" 60 $((LIST_Y + 9))
  pointer "$main" $((GRID_X + 200)) $((GRID_Y + 100))
  grid 2-grid
  roots 2-roots
  wheel_down 2
  changes grid 2-grid "the wheel over the grid did not scroll it"
  shot 2-grid-wheeled.png
  stays roots 2-roots "the wheel over the grid moved the focused root list or took its focus"

  # 3. The focus in the grid (a click on its first row shown), the wheel over the root list.
  at "$main" $((GRID_X + 100)) $((GRID_Y + 9))
  pointer "$main" $((LIST_X + 100)) $((LIST_Y + 100))
  grid 3-grid
  roots 3-roots
  wheel_down 2
  changes roots 3-roots "the wheel over the root list did not scroll it"
  shot 3-roots-wheeled.png
  stays grid 3-grid "the wheel over the root list moved the focused grid or took its focus"

  # 4. Set Filter (the first button of the tool bar): CITY typed as the field
  # name (8, 31); the Condition's drop-down button at the right end of its field
  # (168, 31), 113 wide. Its list drops below the field, eight rows of 14 of the
  # nine conditions, with a scroll bar.
  at "$main" $((DATA_X + 15)) $((DATA_Y + 17))
  filter=$(window '^Set Filter$' "Set Filter")
  at "$filter" $((4 + 60)) $((23 + 41))
  type_text CITY
  at "$filter" $((4 + 168 + 113 - 8)) $((23 + 41))
  shot 4-dropped.png
  conditions() {
    local WINDOW X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$filter")"
    import -window root -crop "113x114+$((X + 4 + 168))+$((Y + 23 + 52))" +repage "$scratch/$1.png"
  }
  # 5. A notch of the wheel over the list scrolls it to the last condition, and a
  # click on the last row chooses "IS NOT NULL".
  pointer "$filter" $((4 + 168 + 50)) $((23 + 52 + 50))
  conditions 4-list
  wheel_down 1
  changes conditions 4-list "the wheel over the dropped list did not scroll it"
  shot 5-list-wheeled.png
  at "$filter" $((4 + 168 + 40)) $((23 + 52 + 1 + 14 * 7 + 7))
  shot 5-chosen.png
  # 6. Add (28, 58) and Filter (84, 58), 28 x 28 on the tool bar below the group
  # box; closed by its caption button, 12 pixels in from the right.
  at "$filter" $((4 + 28 + 14)) $((23 + 58 + 2 + 14))
  at "$filter" $((4 + 84 + 14)) $((23 + 58 + 2 + 14))
  shot 6-filtered.png
  at "$filter" $((477 - 12)) 11
  gone '^Set Filter$' "closing Set Filter"
  save_htm filtered

  quit_program
  exit 0
fi

bin="$(cd "$1" && pwd)"
window_setup "$2" compare
out="$scratch/out"
mkdir -p "$out"
fresh_home
"${clean[@]}" "$bin/veltrane-sample" install >/dev/null
# A customer without a city, and root nodes enough for the root list to scroll.
{
  echo "insert into CUSTOMERS (CUST_ID, NAME, CITY, REGION, SEGMENT, CREATED)"
  echo "values (16, 'Arden Nowhere', null, 'WEST', 'RETAIL', sysdate);"
  for i in $(seq 20 49); do
    echo "insert into UDDSQL (RECORDID, PARENTID, DESCRIPTION, GROUPNAME, UGROUP, IMGINDEX, SQLTEXT)"
    echo "values ($i, -1, 'Spare $i', 'SPARE', 0, 0, 'select * from DUAL');"
  done
  echo "commit;"
} | "${clean[@]}" "$bin/liteoci-sql" QORVEX/QORVEX@VELTRANE >/dev/null
on_display 1280x1024 "${clean[@]}" -- "$bin" "$shots" "$scratch/veltrane.log" "$out" "$scratch"

# The customers the filter left, read back from the page saved.
/usr/bin/python3 - "$out/filtered.htm" <<'EOF'
import re, sys
text = open(sys.argv[1], encoding="cp1252").read()
got = re.findall(r">\s*((?:Arden|Ashby) [^<]*?)\s*<", text)
want = ["Arden Logistics", "Arden Marine", "Arden Supplies"] + ["Ashby " + n for n in (
    "Bathrooms", "Builders", "Construction", "Contractors", "Developments", "Drainage", "Engineering",
    "Estates", "Facilities", "Gas Services", "Heating", "Housing", "Installations", "Joinery", "Kitchens",
    "Maintenance", "Plumbing", "Property Care", "Renovations", "Trade Supplies")]
assert got == want, "the filtered page shows %r" % got
EOF
echo "Screenshots in $shots"
