#!/usr/bin/env bash
# Clicks on the calendars of the main window wherever the window went, on the
# real program under a virtual display driven only with xdotool: maximised and
# restored by its caption button, then moved by the desktop (xdotool's own
# windowmove). In each place the 10th and then the 24th of the month shown in
# "Start Date" are clicked and a node run after each; its before-script logs the
# START_DATE it was given, which is read back from the database.
#
#   window_moves.sh BIN_DIR SHOT_DIR     (BIN_DIR holds veltrane, veltrane-sample, liteoci-sql)
#
# A screenshot is saved after each click (SHOT_DIR/N-*.png) for a person to look at.
set -euo pipefail

source "$(dirname "$0")/program_kit.sh"

if [ "${1:-}" = "--inside" ]; then
  shift
  bin="$1" shots="$2" log="$3"
  # The main window's place on the screen as the display has it.
  place() {
    eval "$(xdotool getwindowgeometry --shell "$main")"
    echo "$X $Y $WIDTH $HEIGHT"
  }
  # What the node logged, one START_DATE a line.
  logged() {
    "$bin/liteoci-sql" QORVEX/QORVEX@VELTRANE <<<"select MSG from RUNLOG where NODE_ID = 10 order by ROWID;" |
      tail -n +2
  }

  start_program
  log_on admin admin
  read -r X0 Y0 W0 H0 <<<"$(place)"

  # The Start calendar's client in the main window: the frame (4, 23), the side
  # bar's caption (20), the left panel and splitter (228), the page's border and
  # tabs, the group box and the calendar's own place in it.
  CAL_X=253 CAL_Y=98
  expected=""
  for stage in maximised restored moved; do
    case $stage in
      maximised | restored)
        # The maximise button, second from the right in the caption.
        read -r x y w h <<<"$(place)"
        xdotool mousemove --window "$main" $((w - 30)) 11 click 1
        sleep 1
        read -r x y w h <<<"$(place)"
        if [ $stage = maximised ]; then
          [ "$x $y" = "0 0" ] && [ "$w" -ge 1200 ] || fail "not maximised: $x $y $w $h"
        else
          [ "$x $y $w $h" = "$X0 $Y0 $W0 $H0" ] || fail "not restored: $x $y $w $h"
        fi
        ;;
      moved)
        xdotool windowmove --sync "$main" 40 30 || xdotool windowmove "$main" 40 30
        sleep 1
        read -r x y w h <<<"$(place)"
        [ "$x $y" = "40 30" ] || fail "not moved: $x $y"
        ;;
    esac
    # The home tab, then the days.
    xdotool mousemove --window "$main" $((4 + 228 + 30)) $((23 + 20 + 12)) click 1
    sleep 0.5
    for day in 10 24; do
      # The day's cell in the month of the date shown: 6 rows of 7 from the Sunday
      # before the 1st (a whole week before it when the 1st is a Sunday).
      read -r row col text <<<"$(/usr/bin/python3 - "$day" <<'PY'
import datetime, sys
day = int(sys.argv[1])
shown = datetime.date.today() - datetime.timedelta(days=90)
first = shown.replace(day=1)
offset = (first.weekday() + 1) % 7 or 7
index = offset + day - 1
print(index // 7, index % 7, first.replace(day=day).strftime("%d-%b-%Y"))
PY
)"
      # Cells 27 x 15 from (4, 43) in the calendar.
      xdotool mousemove --window "$main" $((CAL_X + 4 + col * 27 + 13)) $((CAL_Y + 43 + row * 15 + 7)) click 1
      shot "$stage-$day.png"
      # "Period check", the fifth row of the root list.
      xdotool mousemove --window "$main" 60 $((23 + 20 + 36 + 2 + 18 * 5 + 9)) click --repeat 2 --delay 80 1
      expected="$expected$text"$'\n'
      sleep 3
      xdotool mousemove --window "$main" $((4 + 228 + 30)) $((23 + 20 + 12)) click 1
      sleep 0.5
    done
  done
  shot "end.png"
  quit_program
  got="$(logged)"
  [ "$got"$'\n' = "$expected" ] || fail "the node logged
$got
and not, in turn,
$expected"
  exit 0
fi

bin="$(cd "$1" && pwd)"
window_setup "$2"
fresh_home
"${clean[@]}" "$bin/veltrane-sample" install >/dev/null
# A root node whose before-script logs the START_DATE bound to it.
"${clean[@]}" "$bin/liteoci-sql" QORVEX/QORVEX@VELTRANE >/dev/null <<'SQL'
insert into UDDSQL (RECORDID, PARENTID, DESCRIPTION, GROUPNAME, UGROUP, IMGINDEX, BEFORESCRIPT, SQLTEXT)
values (10, -1, 'Period check', 'CHK', 0, 0,
'insert into RUNLOG (NODE_ID, MSG, LOGGED) values (10, :START_DATE, sysdate);
commit;',
'select MSG from RUNLOG where NODE_ID = 10');
commit;
SQL
on_display 1280x1024 "${clean[@]}" -- "$bin" "$shots" "$scratch/veltrane.log"
echo "Screenshots in $shots"
