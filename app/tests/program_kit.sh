# Sourced by the scripts that drive the real program on a virtual display,
# after the platform's window kit; $bin holds the programs, $log takes the
# program's output.
source "$(dirname "${BASH_SOURCE[0]}")/../../platform/tests/window/window_kit.sh"

# Starts the program; $logon is its logon window, within SECONDS (30).
start_program() {
  "$bin/veltrane" >"$log" 2>&1 &
  pid=$!
  logon=$(window '^Veltrane - Version 2.0 Beta$' "the program started" "${1:-30}")
}
# log_on USER PASSWORD: $main is then the main window.
log_on() {
  focus "$logon"
  type_text "$1"
  xdotool key Tab
  type_text "$2"
  xdotool key Return
  main=$(window '^Veltrane$' "logged on as $1")
}
# Closes the main window by its caption button, then Exit (Escape) on the logon
# window ends the program with status 0.
quit_program() {
  local WINDOW X Y WIDTH HEIGHT SCREEN
  eval "$(xdotool getwindowgeometry --shell "$main")"
  at "$main" $((WIDTH - 12)) 11
  gone '^Veltrane$' "closing the main window"
  focus "$logon"
  xdotool key Escape
  ended "Exit on the logon window"
}

# run_customers Y NAME REGION: a double click at (60, Y) of $main on the root
# "Customers", NAME and REGION typed into the value column of Query Parameters
# (128, 34; rows 18 high under the title row), then OK (306, 150).
run_customers() {
  at "$main" 60 "$1" --repeat 2 --delay 80 1
  params=$(window '^Query Parameters$' "a double click on Customers")
  at "$params" $((3 + 128 + 60)) $((22 + 34 + 2 + 18 + 9))
  type_text "$2"
  at "$params" $((3 + 128 + 60)) $((22 + 34 + 2 + 18 * 2 + 9))
  type_text "$3"
  at "$params" $((3 + 306 + 40)) $((22 + 150 + 12))
  gone '^Query Parameters$' "OK in Query Parameters"
  sleep 1
}

# save_htm NAME: "Save HTM" (180, 2) on the tool bar of the data window docked
# at ($DATA_X, $DATA_Y) in $main saves what it shows into $out/NAME.htm.
save_htm() {
  at "$main" $((DATA_X + 195)) $((DATA_Y + 17))
  window '^Save As$' "Save HTM" >/dev/null
  sleep 1.5
  xdotool key ctrl+a
  type_text "$out/$1.htm"
  xdotool key Return
  gone '^Save As$' "saving $1.htm"
}

# Outside, after the sample's set-up: put_report NAME FIELD... writes the list
# report NAME.frf over the fields named (make_report) into the report folder the
# set-up stored, which is then $reports.
put_report() {
  reports=$(sed -n 's/^"ReportDir"=sz:"\(.*\)"$/\1/p' "$scratch/.config/veltrane/user.reg")
  [ -n "$reports" ] || { echo "FAIL: no ReportDir in the set-up's settings" >&2; exit 1; }
  mkdir -p "$reports"
  "${clean[@]}" QT_QPA_PLATFORM=offscreen "$bin/make_report" "${reports}$1.frf" "${@:2}"
}
