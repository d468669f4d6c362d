#!/usr/bin/env bash
# A report author's road through Design Report on the real program under a
# virtual display, driven only with xdotool. In the data window of "Users"
# (ADM8, whose report file lists UNAME and UGROUP) the designer opens on the
# window's file with the report dataset's fields listed; a new master data band
# opens its data-source editor and, cancelled, the inspector shows the band's
# place; a text object typed in and "No" to "Save changes" leave the file's
# bytes as they were and Run Report prints the report without it; the same with
# "Yes" (and a field dragged from the field list, and the text renamed in the
# inspector by a click after an edit there) stores and prints them; the tool
# windows come back where they were left. Then the file is damaged: Run Report
# says in a box which file could not be read and why, Design Report says so
# before the designer opens and keeps the damaged file as ADM8.~fr, and closing
# the designer at once leaves the file as it was.
#
#   designer_road.sh BIN_DIR SHOT_DIR   (BIN_DIR holds veltrane, veltrane-sample and make_report)
#
# A screenshot is saved at each numbered step (SHOT_DIR/N-*.png) for a person to look at.
#
# The designer is maximised on a 1280 x 1024 screen: its tools and page stand
# where a fresh user's settings put them. Other positions are the forms' own,
# from resources/*.dfm, measured from each window's top left corner.
set -euo pipefail

# The data window docked in the main window (see main_road.sh).
DATA_X=$((4 + 228 + 5)) DATA_Y=$((23 + 20 + 28))
# In the maximised designer: the text (A) and band tools of the object toolbar,
# the Close button, and a point of the page inside the master data band, right
# of its two memos.
TEXT_TOOL="17 165" BAND_TOOL="17 188" CLOSE="543 54" IN_BAND="905 239" BELOW="695 441"

source "$(dirname "$0")/program_kit.sh"

if [ "${1:-}" = "--inside" ]; then
  shift
  bin="$1" shots="$2" log="$3" out="$4" reports="$5"
  file="${reports}ADM8.frf"
  # A click at a point of the screen given as "X Y".
  click_at() {
    local x y
    read -r x y <<<"$1"
    xdotool mousemove "$x" "$y"
    sleep 0.3
    xdotool mousemove $((x + 1)) $((y + 1))
    sleep 0.3
    xdotool click 1
    sleep 0.5
  }
  design_report() {
    at "$main" $((DATA_X + 105)) $((DATA_Y + 17))
    designer=$(window '^Designer - ADM8\.frf$' "$1")
    sleep 1
  }
  # The text tool, a click in the band, Text typed in the text editor, Ctrl+Enter for OK.
  add_text() {
    click_at "$TEXT_TOOL"
    click_at "$IN_BAND"
    local editor
    editor=$(window '^Text editor$' "a text object inserted")
    sleep 0.5
    # The keys to the editor even when another of the designer's windows took them.
    focus "$editor"
    type_text "$1"
    xdotool key ctrl+Return
    gone '^Text editor$' "OK in the text editor"
  }
  # Close asks; the answer is a key of the box.
  close_and_answer() {
    click_at "$CLOSE"
    local box
    box=$(window '^Confirm$' "Close with changes")
    shot "$1"
    focus "$box"
    xdotool key "$2"
    gone '^Designer - ' "$2 on the box"
  }
  # Run Report, printed from the preview to Pdf; the preview shot as Shot.
  run_report_to() {
    at "$main" $((DATA_X + 75)) $((DATA_Y + 17))
    local preview
    preview=$(window '^Preview$' "Run Report")
    shot "$2"
    focus "$preview"
    xdotool key ctrl+p
    window '^Print$' "Ctrl+P in the preview" >/dev/null
    sleep 0.5
    xdotool key Return
    window '^Save As$' "OK in Print" >/dev/null
    sleep 1.5
    xdotool key ctrl+a
    type_text "$1"
    xdotool key Return
    focus "$(window '^Information$' "printing to $1")"
    xdotool key Return
    gone '^Information$' "OK on the box"
    focus "$preview"
    xdotool key Escape
    gone '^Preview$' "Escape in the preview"
  }
  printed() { pdftotext "$1" - 2>/dev/null; }

  # 1. ADMIN runs "Users", the fourth row of the root list; Design Report opens
  # the designer on ADM8.frf, the field list showing dsThisView's fields.
  start_program
  log_on admin admin
  at "$main" 60 $((23 + 20 + 36 + 2 + 18 * 4 + 9)) --repeat 2 --delay 80 1
  sleep 2
  before=$(md5sum <"$file")
  design_report "Design Report"
  # The tool windows set where they hide nothing of each other.
  xdotool windowsize "$(window '^Object inspector$' "the designer")" 260 560
  fields=$(window '^Insert data field$' "the designer")
  xdotool windowmove "$fields" 200 720
  shot 1-designer.png

  # 2. A master data band below: the band type chooser, then the band's data
  # source editor; Cancel leaves it unbound.
  click_at "$BAND_TOOL"
  click_at "$BELOW"
  types=$(window '^Insert new band$' "a band inserted")
  # "Master data" is the sixth button of the left column; OK below the group.
  at "$types" 28 152
  at "$types" 95 289
  source_editor=$(window '^Band data source$' "OK in Insert new band")
  shot 2-band-editor.png
  at "$source_editor" 181 207
  gone '^Band data source$' "Cancel in Band data source"
  shot 3-inspector.png

  # 4. A text object, Close, No: the file is as it was and its report prints
  # without the text.
  add_text NOTSAVED
  close_and_answer 4-ask-no.png n
  [ "$(md5sum <"$file")" = "$before" ] || fail "No changed $file"
  run_report_to "$out/no.pdf" 5-preview-after-no.png
  printed "$out/no.pdf" | grep -q ADMIN || fail "the report printed no rows: $(printed "$out/no.pdf")"
  printed "$out/no.pdf" | grep -q NOTSAVED && fail "No printed the declined text"

  # 6. Again: the tool windows are where step 1 left them. A text, then in the
  # inspector its Width set (the grid scrolled to it) and a second click on the
  # row of Name seen above it, which renames the text; the field UNAME dragged
  # from the field list onto the band; Yes stores them and the report prints them.
  design_report "Design Report again"
  insp=$(window '^Object inspector$' "the designer again")
  place=$(xdotool getwindowgeometry "$insp")
  [[ "$place" == *"Geometry: 260x560"* ]] || fail "the inspector came back at another size: $place"
  place=$(xdotool getwindowgeometry "$(window '^Insert data field$' "the designer again")")
  [[ "$place" == *"Position: 200,720 "* ]] || fail "the field list came back at another place: $place"
  add_text SAVEDMEMO
  # Fifteen rows shown: the first at 57 from the window's top, 16 apart.
  xdotool windowsize "$insp" 260 300
  xdotool windowmove "$insp" 1000 450
  sleep 0.5
  at "$insp" 40 57
  xdotool key --repeat 32 --delay 30 Down
  # Width, the 33rd row, now the lowest shown; Name lies 8 rows above it.
  type_text 150
  xdotool key Return
  sleep 0.5
  shot 6-inspector-after-edit.png
  at "$insp" 40 $((282 - 8 * 16))
  type_text KEPTNAME
  xdotool key Return
  sleep 0.5
  shot 6-inspector-renamed.png
  fields=$(window '^Insert data field$' "the designer")
  eval "$(xdotool getwindowgeometry --shell "$fields")"
  read -r x y <<<"$IN_BAND"
  drag "$((X + 45)) $((Y + 167))" "$((x + 150)) $y"
  sleep 1
  shot 6-dragged.png
  close_and_answer 6-ask-yes.png y
  [ "$(md5sum <"$file")" != "$before" ] || fail "Yes did not store $file"
  grep -aq 'dsThisView."UNAME"' "$file" || fail "the dragged field is not in $file"
  grep -aq 'KEPTNAME' "$file" || fail "the second click in the inspector did not rename the text"
  run_report_to "$out/yes.pdf" 7-preview-after-yes.png
  printed "$out/yes.pdf" | grep -q SAVEDMEMO || fail "Yes did not print the text: $(printed "$out/yes.pdf")"
  [ "$(printed "$out/yes.pdf" | grep -o ADMIN | wc -l)" -ge 2 ] || fail "the dragged field did not print: $(printed "$out/yes.pdf")"

  # 8. The file damaged: Run Report names it; Design Report says so first.
  printf '\x07\xff\x13\x00\x42\x99\x01\xfe\x10\x55' >"$file"
  at "$main" $((DATA_X + 75)) $((DATA_Y + 17))
  error=$(window '^Error$' "Run Report on a damaged file")
  sleep 0.5
  shot 8-run-damaged.png
  focus "$error"
  xdotool key Return
  gone '^Error$' "OK on the error"
  at "$main" $((DATA_X + 105)) $((DATA_Y + 17))
  warning=$(window '^Warning$' "Design Report on a damaged file")
  shot 9-warning.png
  [ -z "$(xdotool search --onlyvisible --name '^Designer - ' 2>/dev/null || true)" ] || fail "the designer opened before the warning"
  focus "$warning"
  xdotool key Return
  window '^Designer - ADM8\.frf$' "OK on the warning" >/dev/null
  sleep 1
  shot 10-designer-damaged.png
  click_at "$CLOSE"
  gone '^Designer - ' "Close on an unchanged report"
  cmp -s "${reports}ADM8.~fr" <(printf '\x07\xff\x13\x00\x42\x99\x01\xfe\x10\x55') || fail "the damaged file was not kept as ADM8.~fr"
  cmp -s "$file" "${reports}ADM8.~fr" || fail "closing the designer at once changed $file"

  quit_program
  exit 0
fi

bin="$(cd "$1" && pwd)"
window_setup "$2" pdftotext
out="$scratch/out"
mkdir -p "$out"
fresh_home
"${clean[@]}" "$bin/veltrane-sample" install >/dev/null
put_report ADM8 UNAME UGROUP
on_display 1280x1024 "${clean[@]}" -- "$bin" "$shots" "$scratch/veltrane.log" "$out" "$reports"
echo "Screenshots in $shots"
