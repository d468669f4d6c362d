#!/usr/bin/env bash
# A new user's first day, on the real program under a virtual display driven only
# with xdotool: a fresh home, the sample set up as ./run sets it up, the logon
# window, a login as ADMIN, the main window and its "Create Drill Down" group;
# then three bad logins in a new run end the program; then a run with the
# settings file damaged tells so in a box and starts as a first run; then the
# settings damaged again and ./run's set-up (the sample tool, then the program):
# the program tells of what the sample tool set aside, once. The program prints
# nothing on the way.
#
#   new_user.sh BIN_DIR SHOT_DIR     (BIN_DIR holds veltrane and veltrane-sample)
#
# The screenshots (1-logon.png, 2-main.png, 3-create.png, 4-bye.png,
# 5-damaged.png, 6-first-run.png, 7-damaged-by-run.png, 8-told-once.png) are for
# a person to look at.
set -euo pipefail

source "$(dirname "$0")/program_kit.sh"

# The program's run printed nothing.
quiet() { [ ! -s "$log" ] || fail "the program printed what a user need not read"; }

if [ "${1:-}" = "--inside" ]; then
  shift
  bin="$1" shots="$2" log="$3"

  # First run: the stored connection opens the logon window without a dialog.
  start_program 60
  [ -z "$(xdotool search --name '^Oracle Logon$' 2>/dev/null || true)" ] || fail "the logon dialog opened"
  shot 1-logon.png
  log_on admin admin
  shot 2-main.png
  # The "Create Drill Down" caption lies at the bottom of the side bar.
  eval "$(xdotool getwindowgeometry --shell "$main")"
  xdotool mousemove --window "$main" $((WIDTH / 2)) $((HEIGHT - 16)) click 1
  shot 3-create.png
  # Closing the main window returns to the logon window; Escape there is Exit.
  quit_program
  # Nothing a user need not read (the session set no XDG_RUNTIME_DIR).
  quiet

  # Second run: three bad logins in a row end the program after its box.
  start_program 60
  focus "$logon"
  for _ in 1 2 3; do
    type_text x
    xdotool key Tab
    type_text y
    xdotool key Return
    sleep 0.5
  done
  box=$(window '^Veltrane$' "three bad logins" 10)
  shot 4-bye.png
  focus "$box"
  xdotool key Return
  ended "OK on the box after three bad logins"

  # Third run, the settings file damaged: a box says so before anything else,
  # then the program starts as on a first run (the logon dialog), and Exit ends it.
  reg="$HOME/.config/veltrane/user.reg"
  grep -q '^"Password"=sz:"QORVEX"' "$reg" || { cat "$reg" >&2; fail "no string Password in $reg"; }
  printf 'not a settings file\n' >"$reg"
  "$bin/veltrane" >"$log" 2>&1 &
  pid=$!
  box=$(window '^Warning$' "the damaged settings" 60)
  shot 5-damaged.png
  focus "$box"
  xdotool key Return
  dialog=$(window '^Oracle Logon$' "OK on the box about the damaged settings")
  shot 6-first-run.png
  focus "$dialog"
  xdotool key Escape
  logon=$(window '^Veltrane - Version 2.0 Beta$' "Escape in the logon dialog")
  focus "$logon"
  xdotool key Escape
  ended "Exit after the damaged settings"

  # Fourth run, as ./run makes it: the sample tool meets the damaged file first,
  # sets it aside and stores the connection again; the program tells of it at
  # start, naming the kept file, then logs on with the stored connection.
  printf 'damaged again\n' >"$reg"
  "$bin/veltrane-sample" install >"$HOME/sample.log" 2>&1 || { cat "$HOME/sample.log" >&2; fail "the sample tool failed"; }
  kept=$(grep -l -x 'damaged again' "$reg".corrupt-* 2>/dev/null || true)
  [ -n "$kept" ] || fail "the sample tool did not keep the damaged settings"
  grep -qF "$kept" "$HOME/sample.log" || { cat "$HOME/sample.log" >&2; fail "the sample tool did not say where it kept them"; }
  grep -qF "$kept" "$HOME/.config/veltrane/damaged" || fail "the sample tool left no note of $kept for the program"
  "$bin/veltrane" >"$log" 2>&1 &
  pid=$!
  box=$(window '^Warning$' "the settings the sample tool set aside" 60)
  shot 7-damaged-by-run.png
  [ -z "$(xdotool search --onlyvisible --name '^Veltrane - Version 2.0 Beta$' 2>/dev/null || true)" ] ||
    fail "the logon window came before the box"
  focus "$box"
  xdotool key Return
  logon=$(window '^Veltrane - Version 2.0 Beta$' "OK on the box about the settings the sample tool set aside")
  [ -z "$(xdotool search --name '^Oracle Logon$' 2>/dev/null || true)" ] || fail "the logon dialog opened"
  [ ! -e "$HOME/.config/veltrane/damaged" ] || fail "the note of the damage stayed after the program told it"
  focus "$logon"
  xdotool key Escape
  ended "Exit after the box about the settings the sample tool set aside"
  quiet

  # Fifth run: told once, so no box.
  start_program 60
  sleep 2
  [ -z "$(xdotool search --onlyvisible --name '^Warning$' 2>/dev/null || true)" ] || fail "the box came again"
  shot 8-told-once.png
  focus "$logon"
  xdotool key Escape
  ended "Exit on the logon window told once"
  quiet
  exit 0
fi

bin="$(cd "$1" && pwd)"
window_setup "$2"
# A new user: a fresh home and none of the program's variables.
fresh_home
"${clean[@]}" "$bin/veltrane-sample" install
on_display 1280x1024 "${clean[@]}" -- "$bin" "$shots" "$scratch/veltrane.log"

config="$scratch/.config/veltrane"
reg="$config/user.reg"
[ "$(stat -c %a "$config")" = 700 ] || { echo "FAIL: $config is $(stat -c %a "$config"), not 700" >&2; exit 1; }
[ "$(stat -c %a "$reg")" = 600 ] || { echo "FAIL: $reg is $(stat -c %a "$reg"), not 600" >&2; exit 1; }
# The damaged file was kept beside the new one.
grep -qx 'not a settings file' "$reg".corrupt-* || { echo "FAIL: the damaged settings were not kept" >&2; ls -la "$config" >&2; exit 1; }
echo "Screenshots in $shots"
