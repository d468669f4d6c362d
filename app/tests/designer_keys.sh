#!/usr/bin/env bash
# The wheel and the arrow keys in the report preview and the designer, on the
# real program under a virtual display, driven only with xdotool. In the data
# window of "Users" (ADM8, a list report of UNAME and UGROUP): Run Report's page
# moves by the bar's small change for each notch of the wheel over it, and Page
# Down by its large change. In Design Report, with the focus on the page, the
# wheel over the object inspector scrolls the inspector and leaves the page,
# and over the page scrolls the page and leaves the inspector. Down five times
# and Enter in "Insert new band" insert the band the checked button names
# (Master data, whose data-source editor opens), and Down in Page options checks
# Landscape, which OK gives the page; the stored file holds both.
#
#   designer_keys.sh BIN_DIR SHOT_DIR   (BIN_DIR holds veltrane, veltrane-sample and make_report)
#
# A screenshot is saved at each numbered step (SHOT_DIR/N-*.png) for a person to
# look at. How far a picture moved is read from the screenshots: the rows of a
# rectangle after, matched against the rows of the same rectangle before.
set -euo pipefail

# The data window docked in the main window (see main_road.sh); its Run Report
# and Design Report buttons.
DATA_X=$((4 + 228 + 5)) DATA_Y=$((23 + 20 + 28))
RUN_REPORT="$((DATA_X + 75)) $((DATA_Y + 17))" DESIGN_REPORT="$((DATA_X + 105)) $((DATA_Y + 17))"

# In the maximised designer: the band tool of the object toolbar, the Close
# button, the memo [UNAME] in the master data band, points of the page below
# that band and below all the bands, and one over the page left of the inspector.
BAND_TOOL="17 188" CLOSE="543 54" MEMO="560 243" BELOW="695 441" EMPTY_PAGE="700 800" OVER_PAGE="700 600"

source "$(dirname "$0")/program_kit.sh"

if [ "${1:-}" = "--inside" ]; then
  shift
  bin="$1" shots="$2" log="$3" reports="$4"
  file="${reports}ADM8.frf"
  shot_no=0
  # snap NAME: the next numbered screenshot, once the screen stands still (two
  # pictures alike, 5 seconds at most); $last is its path.
  snap() {
    local i now was=""
    shot_no=$((shot_no + 1))
    last="$shots/$shot_no-$1.png"
    sleep 0.3
    for i in $(seq 10); do
      import -window root "$last"
      now=$(convert "$last" rgb:- | md5sum)
      [ "$now" = "$was" ] && return
      was=$now
      sleep 0.5
    done
  }
  # A point of a window, as "X Y" on the screen.
  screen_at() {
    local WINDOW X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$1")"
    echo "$((X + $2)) $((Y + $3))"
  }
  # A click at a point of the screen given as "X Y", the pointer moved there first.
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
  # wheel "X Y" N [up|down]: N notches of the wheel with the pointer at X Y.
  wheel() {
    local x y
    read -r x y <<<"$1"
    xdotool mousemove "$x" "$y"
    sleep 0.3
    xdotool click --repeat "$2" --delay 150 "$([ "${3:-down}" = down ] && echo 5 || echo 4)"
    sleep 0.5
  }

  # moved_by BEFORE AFTER "X Y W H" [MOST]: how far the picture in that rectangle
  # of the screen moved up from one screenshot to the other (negative: down), the
  # nearest shift at which every row of AFTER is the row of BEFORE that far
  # below; "none" when no shift up to MOST (200) pixels explains it.
  moved_by() {
    /usr/bin/python3 - "$@" <<'PY'
import subprocess, sys
before, after, rect = sys.argv[1:4]
most = int(sys.argv[4]) if len(sys.argv) > 4 else 200
x, y, w, h = map(int, rect.split())
def rows(png):
    raw = subprocess.run(["convert", png, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-depth", "8", "rgb:-"],
                         check=True, capture_output=True).stdout
    return [raw[i * 3 * w:(i + 1) * 3 * w] for i in range(h)]
b, a = rows(before), rows(after)
for d in sorted(range(-most, most + 1), key=lambda d: (abs(d), d < 0)):
    lo, hi = max(0, -d), min(h, h - d)
    if hi - lo > h // 3 and all(a[i] == b[i + d] for i in range(lo, hi)):
        print(d)
        break
else:
    print("none")
PY
  }
  # moved NAME BEFORE "X Y W H" PIXELS: fails unless the picture moved so from
  # BEFORE to the last screenshot, which is taken again while it has not (a
  # loaded machine may show it late; 5 seconds at most).
  moved() {
    local d i
    for i in $(seq 10); do
      d=$(moved_by "$2" "$last" "$3")
      [ "$d" = "$4" ] && return
      sleep 0.5
      import -window root "$last"
    done
    fail "$1 moved by $d pixels, not $4 ($2 to $last)"
  }

  start_program
  log_on admin admin
  # "Users", the fourth row of the root list.
  at "$main" 60 $((23 + 20 + 36 + 2 + 18 * 4 + 9)) --repeat 2 --delay 80 1
  sleep 2

  # 1. Run Report: five notches of the wheel over the page move it by five
  # small changes (10 pixels), five up bring it back, and Page Down moves it by
  # the large change (200).
  read -r x y <<<"$RUN_REPORT"
  at "$main" "$x" "$y"
  preview=$(window '^Preview$' "Run Report")
  sleep 1
  # The page area below the toolbar, left of the bar; the pointer in the page.
  page="100 60 1060 940" over="640 500"
  snap preview
  before=$last
  wheel "$over" 5
  snap preview-wheel-down
  moved "the page after five notches" "$before" "$page" 50
  down=$last
  wheel "$over" 5 up
  snap preview-wheel-up
  moved "the page after five notches up" "$down" "$page" -50
  moved "the page after five notches down and up" "$before" "$page" 0
  xdotool key Next
  sleep 0.5
  snap preview-page-down
  moved "the page after Page Down" "$before" "$page" 200
  focus "$preview"
  xdotool key Escape
  gone '^Preview$' "Escape in the preview"

  # 2. Design Report; the inspector stands over the page's right side and shows
  # fifteen rows 16 apart, the first at 57 from its top, its bar right of 224.
  # A click on the memo [UNAME] puts the focus on the page and the memo's
  # properties in the inspector.
  read -r x y <<<"$DESIGN_REPORT"
  at "$main" "$x" "$y"
  designer=$(window '^Designer - ADM8\.frf$' "Design Report")
  sleep 1
  insp=$(window '^Object inspector$' "the designer")
  xdotool windowsize "$insp" 260 300
  xdotool windowmove "$insp" 1000 450
  xdotool windowmove "$(window '^Insert data field$' "the designer")" 200 720
  sleep 0.5
  click_at "$MEMO"
  snap designer
  [ "$(xdotool getwindowfocus)" = "$designer" ] || fail "the click on the memo left the keys to another window"
  before=$last
  rows="$(screen_at "$insp" 4 57) 220 224" sheet="480 140 500 760"
  # Two notches over the inspector: six rows further, the page as it was.
  wheel "$(screen_at "$insp" 130 150)" 2
  snap wheel-over-inspector
  moved "the inspector's rows" "$before" "$rows" 96
  moved "the page under the wheel over the inspector" "$before" "$sheet" 0
  before=$last
  # Three notches over the page: 8 pixels each, the inspector as it was.
  wheel "$OVER_PAGE" 3
  snap wheel-over-page
  moved "the page" "$before" "$sheet" 24
  moved "the inspector's rows under the wheel over the page" "$before" "$rows" 0

  # 3. A band below the one there: Down five times from "Report title", the
  # first button, checks "Master data", which Enter inserts: its data-source
  # editor opens (a title band has none).
  click_at "$BAND_TOOL"
  click_at "$BELOW"
  types=$(window '^Insert new band$' "a band inserted")
  sleep 0.5
  focus "$types"
  xdotool key --delay 150 Down Down Down Down Down
  snap band-types-down
  xdotool key Return
  source_editor=$(window '^Band data source$' "Enter in Insert new band")
  snap band-source
  focus "$source_editor"
  xdotool key Escape
  gone '^Band data source$' "Escape in Band data source"
  snap band-inserted

  # 4. Page options by a double click on the page below the bands: Alt+P puts
  # the focus on Portrait, Down checks Landscape, Enter is OK.
  read -r x y <<<"$EMPTY_PAGE"
  xdotool mousemove "$x" "$y"
  sleep 0.3
  xdotool click --repeat 2 --delay 80 1
  options=$(window '^Page options$' "a double click on the page")
  sleep 0.5
  focus "$options"
  xdotool key alt+p
  sleep 0.3
  xdotool key Down
  snap page-options-down
  xdotool key Return
  gone '^Page options$' "Enter in Page options"
  snap landscape

  # 5. Yes to "Save changes": the file holds a landscape page, the band that
  # was there and a second master data band, and no title.
  click_at "$CLOSE"
  box=$(window '^Confirm$' "Close with changes")
  focus "$box"
  xdotool key y
  gone '^Designer - ' "Yes on the box"
  stored=$(QT_QPA_PLATFORM=offscreen "$bin/make_report" --show "$file") || fail "the stored report does not read: $stored"
  echo "$stored" >"$shots/stored.txt"
  [ "$(echo "$stored" | grep -c '^page ')" = 1 ] || fail "the report has other pages than one: $stored"
  echo "$stored" | grep -q '^page landscape$' || fail "OK in Page options did not make the page landscape: $stored"
  [ "$(echo "$stored" | grep -c '^band Master data ')" = 2 ] || fail "no second master data band: $stored"
  [ "$(echo "$stored" | grep -c '^band ')" = 2 ] || fail "another band was inserted: $stored"

  quit_program
  exit 0
fi

bin="$(cd "$1" && pwd)"
window_setup "$2" python3 convert
fresh_home
"${clean[@]}" "$bin/veltrane-sample" install >/dev/null
put_report ADM8 UNAME UGROUP
# Users enough to fill the report's pages, each row a name of its own: a page
# that moved is told from one that did not by its rows.
{ for i in $(seq 10 69); do echo "insert into VTUSER (UNAME, PWORD, UGROUP) values ('USER$i', 'USER$i', $i);"; done; echo "commit;"; } |
  "${clean[@]}" "$bin/liteoci-sql" QORVEX/QORVEX@VELTRANE >/dev/null
on_display 1280x1024 "${clean[@]}" -- "$bin" "$shots" "$scratch/veltrane.log" "$reports"
echo "Screenshots in $shots"
