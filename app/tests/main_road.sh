#!/usr/bin/env bash
# The main road as a user runs it, on the real program under a virtual display
# driven only with xdotool: log on as ADMIN to a fresh sample, run "Orders in
# period" with a status chosen from its value list, filter the rows to one
# order, drill down to its lines and save them as a worksheet and a page, which
# python3 reads back; then the lines' report in the preview, printed to a PDF
# file named in the save dialog, and previewed again; then Exit on the lines,
# which shows the orders again, whose report is missing; then close and exit.
#
#   main_road.sh BIN_DIR SHOT_DIR     (BIN_DIR holds veltrane and veltrane-sample)
#
# A screenshot is saved at each numbered step (SHOT_DIR/N-*.png) for a person to
# look at; when a window does not come within 30 seconds the run stops with a
# last one (SHOT_DIR/failed.png).
#
# Positions are the forms' own, from resources/*.dfm, measured from each
# window's top left corner: a sizeable window's client starts at (4, 23) and a
# dialog's at (3, 22), below their frame and caption.
set -euo pipefail

# The data window docked in the main window: its client starts after the main
# window's frame (4, 23), the side bar's upper caption (20), the left panel and
# splitter (228) and the page control's border and tabs (5, 28).
DATA_X=$((4 + 228 + 5)) DATA_Y=$((23 + 20 + 28))

source "$(dirname "$0")/program_kit.sh"

if [ "${1:-}" = "--inside" ]; then
  shift
  bin="$1" shots="$2" log="$3" out="$4"
  # The save dialog answered with Path; it takes keys once it has settled. A
  # third argument saves a screenshot of it as offered.
  save_as() {
    window '^Save As$' "$2" >/dev/null
    sleep 1.5
    [ -n "${3:-}" ] && shot "$3"
    xdotool key ctrl+a
    type_text "$1"
  }

  # 1. The logon window; ADMIN's main window.
  start_program
  log_on admin admin
  shot 1-main.png

  # 2. "Orders in period", the third row of the root list: the list's top in the
  # client is 20 (caption) + 36 (banner) + 2 (border), its rows 18 high after the
  # title row.
  at "$main" 60 $((23 + 20 + 36 + 2 + 18 * 2 + 9)) --repeat 2 --delay 80 1
  params=$(window '^Query Parameters$' "a double click on Orders in period")
  shot 2-params.png
  # The grid SG (top 34) holds the title row and STATUS; a right click shows its values.
  at "$params" $((3 + 30)) $((22 + 34 + 2 + 18 + 9)) 3
  values=$(window '^frmValueList$' "a right click on STATUS")
  shot 2-values.png
  # "Open" is the first item of ListBox1 (4, 4); OK is at (108, 218), 90 x 25.
  at "$values" $((3 + 4 + 20)) $((22 + 4 + 8))
  at "$values" $((3 + 108 + 45)) $((22 + 218 + 12))
  gone '^frmValueList$' "OK in the value list"
  # OK of the parameters at (306, 150), 80 x 25.
  at "$params" $((3 + 306 + 40)) $((22 + 150 + 12))
  gone '^Query Parameters$' "OK in Query Parameters"

  # 3. The tab "Orders in period" with its rows.
  shot 3-orders.png

  # 4. "Set Filter" is the first button of the data window's tool bar (0, 2), 30 x 30.
  at "$main" $((DATA_X + 15)) $((DATA_Y + 17))
  filter=$(window '^Set Filter$' "Set Filter")
  # Field name (8, 31), condition (168, 31) and value (288, 31) in the group box;
  # the add (28, 58) and filter (84, 58) buttons are 28 x 28 below it.
  at "$filter" $((4 + 60)) $((23 + 41))
  type_text ORDER_ID
  at "$filter" $((4 + 200)) $((23 + 41))
  type_text '='
  at "$filter" $((4 + 350)) $((23 + 41))
  type_text 50004
  at "$filter" $((4 + 28 + 14)) $((23 + 58 + 2 + 14))
  at "$filter" $((4 + 84 + 14)) $((23 + 58 + 2 + 14))
  shot 4-filter.png
  # Closed by its caption button, which stands 12 pixels in from the right.
  at "$filter" $((477 - 12)) 11
  gone '^Set Filter$' "closing Set Filter"

  # 5. A double click on the one row left: the grid starts below the tool panel
  # (57), its header 17 high.
  at "$main" $((DATA_X + 100)) $((DATA_Y + 57 + 2 + 17 + 9)) --repeat 2 --delay 80 1
  sleep 2
  shot 5-lines.png

  # 6. "Save XLS" (150, 2) and "Save HTM" (180, 2) to files named in the save dialog.
  at "$main" $((DATA_X + 165)) $((DATA_Y + 17))
  save_as "$out/lines.xls" "Save XLS" 6-save-as.png
  xdotool key Return
  gone '^Save As$' "saving lines.xls"
  at "$main" $((DATA_X + 195)) $((DATA_Y + 17))
  save_as "$out/lines.htm" "Save HTM"
  xdotool key Return
  gone '^Save As$' "saving lines.htm"
  shot 6-saved.png

  # 6b. "Run Report" (60, 2) previews SALES6.frf, put into the report folder
  # before the start; Escape closes the preview and the window runs it again.
  # The first time Ctrl+P prints it to the "PDF file" printer (the one there is):
  # the save dialog asks for the file, a box says where it went.
  for turn in 1 2; do
    at "$main" $((DATA_X + 75)) $((DATA_Y + 17))
    preview=$(window '^Preview$' "Run Report, turn $turn")
    focus "$preview"
    if [ "$turn" = 1 ]; then
      shot 6-preview.png
      xdotool key ctrl+p
      window '^Print$' "Ctrl+P in the preview" >/dev/null
      sleep 0.5
      xdotool key Return
      save_as "$out/lines.pdf" "OK in Print" 6-print-save-as.png
      xdotool key Return
      told=$(window '^Information$' "printing to lines.pdf")
      shot 6-printed.png
      focus "$told"
      xdotool key Return
      gone '^Information$' "OK on the box"
      focus "$preview"
    fi
    xdotool key Escape
    gone '^Preview$' "Escape in the preview, turn $turn"
  done

  # 7. Exit (385, 2) on the lines shows the tab before it, "Orders in period",
  # whose "Run Report" says that its report file is missing.
  at "$main" $((DATA_X + 400)) $((DATA_Y + 17))
  sleep 1
  shot 7-exit.png
  at "$main" $((DATA_X + 75)) $((DATA_Y + 17))
  shot 7-no-report.png

  # 8. Closing the main window, then Exit (Escape) on the logon window.
  quit_program
  shot 8-end.png
  exit 0
fi

bin="$(cd "$1" && pwd)"
window_setup "$2" pdftotext
/usr/bin/python3 -c 'import xlrd' || { echo "FAIL: python3-xlrd is missing (./test installs it)" >&2; exit 1; }
out="$scratch/out"
mkdir -p "$out"
fresh_home
"${clean[@]}" "$bin/veltrane-sample" install >/dev/null
# The report of the "Order lines" window (SALES6).
put_report SALES6 PRODUCT AMOUNT
on_display 1280x1024 "${clean[@]}" -- "$bin" "$shots" "$scratch/veltrane.log" "$out"

# What was saved, read back as other programs read it.
/usr/bin/python3 - "$out" <<'EOF'
import sys, xlrd
from html.parser import HTMLParser
out = sys.argv[1]
book = xlrd.open_workbook(out + "/lines.xls", encoding_override="cp1252")
assert book.nsheets == 1, book.nsheets
sheet = book.sheet_by_index(0)
rows = [sheet.row_values(r) for r in range(sheet.nrows)]
want = [["LINE_NO", "PRODUCT", "QUANTITY", "UNIT_PRICE", "AMOUNT"],
        [1.0, "Copper pipe 15mm", 25.0, 8.0, 200.0], [2.0, "PTFE tape 12m", 50.0, 2.0, 100.0]]
assert rows == want, "lines.xls holds %r" % rows

class Tables(HTMLParser):
    """The cell texts of each table's own rows."""
    def __init__(self):
        super().__init__()
        self.tables, self.open, self.cell = [], [], None
    def handle_starttag(self, tag, attrs):
        if tag == "table":
            self.tables.append([])
            self.open.append(len(self.tables) - 1)
        elif tag == "tr" and self.open:
            self.tables[self.open[-1]].append([])
        elif tag in ("td", "th"):
            self.cell = ""
    def handle_endtag(self, tag):
        if tag == "table" and self.open:
            self.open.pop()
        elif tag in ("td", "th") and self.cell is not None and self.open:
            rows = self.tables[self.open[-1]]
            if rows:
                rows[-1].append(self.cell.strip())
            self.cell = None
    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data

import subprocess
printed = subprocess.run(["pdftotext", out + "/lines.pdf", "-"], capture_output=True, text=True).stdout
assert "Copper pipe 15mm" in printed and "PTFE tape 12m" in printed, "lines.pdf holds %r" % printed

page = Tables()
page.feed(open(out + "/lines.htm", encoding="cp1252").read())
def holds(table, *texts):
    return any(all(t in row for t in texts) for row in table)
found = [t for t in page.tables if holds(t, "Copper pipe 15mm", "25") and holds(t, "PTFE tape 12m", "50")]
assert len(found) == 1, "lines.htm: %d tables hold both lines: %r" % (len(found), page.tables)
EOF
echo "Screenshots in $shots"
