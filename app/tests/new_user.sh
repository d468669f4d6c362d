#!/usr/bin/env bash
# A new user's first day, on the real program under a virtual display driven only
# with xdotool: a fresh home, the sample set up as ./run sets it up, the logon
# window, a login as ADMIN, the main window and its "Create Drill Down" group;
# then three bad logins in a new run end the program; then a run with the
# settings file damaged tells so in a box and starts as a first run.
#
#   new_user.sh BIN_DIR SHOT_DIR     (BIN_DIR holds veltrane and veltrane-sample)
#
# The screenshots (1-logon.png, 2-main.png, 3-create.png, 4-bye.png,
# 5-damaged.png, 6-first-run.png) are for a person to look at.
set -euo pipefail

if [ "${1:-}" = "--inside" ]; then
  shift
  bin="$1" shots="$2" log="$3"
  fail() { echo "FAIL: $*" >&2; xdotool search --name '.' getwindowname %@ >&2 2>/dev/null || true; exit 1; }
  # The first window whose name matches, within Seconds; empty when none came.
  find_window() {
    local pattern="$1" seconds="$2" w=""
    for _ in $(seq $((seconds * 4))); do
      w=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -1 || true)
      [ -n "$w" ] && break
      sleep 0.25
    done
    echo "$w"
  }
  still_running() { kill -0 "$1" 2>/dev/null; }
  shot() { sleep 0.5; import -window root "$shots/$1"; }

  # First run: the stored connection opens the logon window without a dialog.
  "$bin/veltrane" >"$log" 2>&1 &
  pid=$!
  logon=$(find_window '^Veltrane - Version 2.0 Beta$' 60)
  [ -n "$logon" ] || fail "no logon window within 60 seconds"
  [ -z "$(xdotool search --name '^Oracle Logon$' 2>/dev/null || true)" ] || fail "the logon dialog opened"
  shot 1-logon.png
  xdotool windowactivate --sync "$logon" 2>/dev/null || xdotool windowfocus --sync "$logon"
  xdotool type --delay 40 admin
  xdotool key Tab
  xdotool type --delay 40 admin
  xdotool key Return
  main=$(find_window '^Veltrane$' 30)
  [ -n "$main" ] || fail "no main window after logging on as ADMIN"
  shot 2-main.png
  # The "Create Drill Down" caption lies at the bottom of the side bar.
  eval "$(xdotool getwindowgeometry --shell "$main")"
  xdotool mousemove --window "$main" $((WIDTH / 2)) $((HEIGHT - 16)) click 1
  shot 3-create.png
  # Closing the main window returns to the logon window; Escape there is Exit.
  xdotool mousemove --window "$main" $((WIDTH - 12)) 11 click 1
  sleep 1
  xdotool windowactivate --sync "$logon" 2>/dev/null || xdotool windowfocus --sync "$logon"
  xdotool key Escape
  for _ in $(seq 40); do still_running "$pid" || break; sleep 0.25; done
  still_running "$pid" && { kill "$pid"; fail "the program did not end on Exit"; }
  wait "$pid" || fail "the first run ended with status $?: $(cat "$log")"

  # Second run: three bad logins in a row end the program after its box.
  "$bin/veltrane" >"$log" 2>&1 &
  pid=$!
  logon=$(find_window '^Veltrane - Version 2.0 Beta$' 60)
  [ -n "$logon" ] || fail "no logon window in the second run"
  xdotool windowactivate --sync "$logon" 2>/dev/null || xdotool windowfocus --sync "$logon"
  for _ in 1 2 3; do
    xdotool type --delay 40 x
    xdotool key Tab
    xdotool type --delay 40 y
    xdotool key Return
    sleep 0.5
  done
  box=""
  for _ in $(seq 40); do
    box=$(xdotool search --onlyvisible --name '^Veltrane$' 2>/dev/null | head -1 || true)
    [ -n "$box" ] && break
    sleep 0.25
  done
  [ -n "$box" ] || fail "no box after three bad logins"
  shot 4-bye.png
  xdotool windowactivate --sync "$box" 2>/dev/null || true
  xdotool key Return
  for _ in $(seq 40); do still_running "$pid" || break; sleep 0.25; done
  still_running "$pid" && { kill "$pid"; fail "the program did not end after the box"; }
  wait "$pid" || fail "the second run ended with status $?: $(cat "$log")"

  # Third run, the settings file damaged: a box says so before anything else,
  # then the program starts as on a first run (the logon dialog), and Exit ends it.
  reg="$HOME/.config/veltrane/user.reg"
  grep -q '^"Password"=sz:"QORVEX"' "$reg" || { cat "$reg" >&2; fail "no string Password in $reg"; }
  printf 'not a settings file\n' >"$reg"
  "$bin/veltrane" >"$log" 2>&1 &
  pid=$!
  box=$(find_window '^Warning$' 60)
  [ -n "$box" ] || fail "no box about the damaged settings"
  shot 5-damaged.png
  xdotool windowactivate --sync "$box" 2>/dev/null || true
  xdotool key Return
  dialog=$(find_window '^Oracle Logon$' 30)
  [ -n "$dialog" ] || fail "no logon dialog after the damaged settings"
  shot 6-first-run.png
  xdotool windowactivate --sync "$dialog" 2>/dev/null || true
  xdotool key Escape
  logon=$(find_window '^Veltrane - Version 2.0 Beta$' 30)
  [ -n "$logon" ] || fail "no logon window after the logon dialog"
  xdotool windowactivate --sync "$logon" 2>/dev/null || xdotool windowfocus --sync "$logon"
  xdotool key Escape
  for _ in $(seq 40); do still_running "$pid" || break; sleep 0.25; done
  still_running "$pid" && { kill "$pid"; fail "the program did not end after the damaged settings"; }
  wait "$pid" || fail "the third run ended with status $?: $(cat "$log")"
  exit 0
fi

bin="$(cd "$1" && pwd)"
shots="$2"
for tool in xvfb-run xdotool import; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (./test installs it)" >&2; exit 1; }
done
mkdir -p "$shots"
shots="$(cd "$shots" && pwd)"
rm -f "$shots"/*.png
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
# A new user: a fresh home and none of the program's variables.
clean=(env -i HOME="$home" PATH="$PATH" LANG="${LANG:-C.UTF-8}")
[ -n "${ASAN_OPTIONS:-}" ] && clean+=(ASAN_OPTIONS="$ASAN_OPTIONS")
[ -n "${UBSAN_OPTIONS:-}" ] && clean+=(UBSAN_OPTIONS="$UBSAN_OPTIONS")
"${clean[@]}" "$bin/veltrane-sample" install
"${clean[@]}" xvfb-run -a -s '-screen 0 1280x1024x24' "$0" --inside "$bin" "$shots" "$home/veltrane.log"

config="$home/.config/veltrane"
reg="$config/user.reg"
[ "$(stat -c %a "$config")" = 700 ] || { echo "FAIL: $config is $(stat -c %a "$config"), not 700" >&2; exit 1; }
[ "$(stat -c %a "$reg")" = 600 ] || { echo "FAIL: $reg is $(stat -c %a "$reg"), not 600" >&2; exit 1; }
# The damaged file was kept beside the new one.
grep -qx 'not a settings file' "$reg".corrupt-* || { echo "FAIL: the damaged settings were not kept" >&2; ls -la "$config" >&2; exit 1; }
echo "Screenshots in $shots"
