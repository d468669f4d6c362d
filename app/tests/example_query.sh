#!/usr/bin/env bash
# Query by example on the real program under a virtual display, driven only with
# xdotool: "Customers" run for the names beginning with Arden; the magnifier
# gives an example row, a click on its NAME cell and "*Müller" typed, the run
# leaves the one customer whose name ends so; the magnifier again brings that
# example back, the refresh button empties it, "York" typed into CITY leaves the
# customer of York. Each time "Save HTM" writes the rows shown, which python3
# reads back.
#
#   example_query.sh BIN_DIR SHOT_DIR     (BIN_DIR holds veltrane, veltrane-sample, liteoci-sql)
#
# A screenshot is saved at each numbered step (SHOT_DIR/N-*.png) for a person to look at.
#
# Positions are the forms' own, from resources/*.dfm, measured from each
# window's top left corner: a sizeable window's client starts at (4, 23) and a
# dialog's at (3, 22), below their frame and caption.
set -euo pipefail

# The data window docked in the main window (as in main_road.sh).
DATA_X=$((4 + 228 + 5)) DATA_Y=$((23 + 20 + 28))
# The navigator (210, 2) on the tool bar, buttons 25 wide: the magnifier is the
# fifth, run the sixth, refresh the seventh. The grid's first row is below the
# tool panel (57), the grid's border and its header (17); NAME and CITY are the
# second and third columns, after the indicator and CUST_ID.
NAV_X=$((DATA_X + 210)) NAV_Y=$((DATA_Y + 2 + 15))
ROW_Y=$((DATA_Y + 57 + 2 + 17 + 9))
NAME_X=$((DATA_X + 150)) CITY_X=$((DATA_X + 400))

source "$(dirname "$0")/program_kit.sh"

if [ "${1:-}" = "--inside" ]; then
  shift
  bin="$1" shots="$2" log="$3" out="$4"
  button() { at "$main" $((NAV_X + 25 * $1 + 12)) "$NAV_Y"; }
  magnifier() { button 4; sleep 0.5; }
  run_query() { button 5; sleep 1; }
  refresh() { button 6; sleep 0.5; }
  # A click into the example row's cell at X, then Text typed.
  example() {
    at "$main" "$1" "$ROW_Y"
    type_text "$2"
  }

  # 1. ADMIN runs "Customers", the first row of the root list, for names like
  # Arden% in every region: the value column of Query Parameters (128, 34), its
  # rows 18 high under the title row; OK at (306, 150).
  start_program
  log_on admin admin
  run_customers $((23 + 20 + 36 + 2 + 18 * 0 + 9)) 'Arden%' '%'
  shot 1-customers.png
  save_htm all

  # 2. The magnifier, "*Müller" typed into NAME, run.
  magnifier
  shot 2-example-row.png
  example "$NAME_X" '*Müller'
  shot 2-typed.png
  run_query
  shot 2-selected.png
  save_htm mueller

  # 3. The magnifier shows the last example; refresh empties it; "York" into CITY.
  magnifier
  shot 3-recalled.png
  refresh
  example "$CITY_X" 'York'
  shot 3-typed.png
  run_query
  shot 3-selected.png
  save_htm york

  quit_program
  exit 0
fi

bin="$(cd "$1" && pwd)"
window_setup "$2"
out="$scratch/out"
mkdir -p "$out"
fresh_home
"${clean[@]}" "$bin/veltrane-sample" install >/dev/null
# A customer whose name holds a letter past ASCII.
"${clean[@]}" "$bin/liteoci-sql" QORVEX/QORVEX@VELTRANE >/dev/null <<'SQL'
insert into CUSTOMERS (CUST_ID, NAME, CITY, REGION, SEGMENT, CREATED)
values (15, 'Arden Müller', 'Köln', 'WEST', 'RETAIL', sysdate);
commit;
SQL
on_display 1280x1024 "${clean[@]}" -- "$bin" "$shots" "$scratch/veltrane.log" "$out"

# The names in each page saved, read back.
/usr/bin/python3 - "$out" <<'EOF'
import re, sys
out = sys.argv[1]
def names(page):
    text = open(out + "/" + page + ".htm", encoding="cp1252").read()
    return sorted(set(re.findall(r"Arden [A-Za-z\u00c0-\u00ff]+", text)))
want = {
    "all": ["Arden Logistics", "Arden Marine", "Arden M\u00fcller", "Arden Supplies"],
    "mueller": ["Arden M\u00fcller"],
    "york": ["Arden Logistics"],
}
for page, rows in want.items():
    got = names(page)
    assert got == rows, "%s.htm shows %r, not %r" % (page, got, rows)
EOF
echo "Screenshots in $shots"
