# Sourced by the scripts that drive a real window on a virtual display with
# xdotool. Each script runs twice: outside it checks the tools, empties its
# screenshot folder and starts itself under xvfb-run with --inside; inside it
# starts a program, points at it and reads what it did.

# --- Outside -------------------------------------------------------------

# window_setup SHOT_DIR [TOOL...]: fails unless xvfb-run, xdotool, import and
# the tools named are there; $shots is then the folder, absolute and without
# older pictures, and $scratch a fresh folder removed at exit.
window_setup() {
  local tool
  for tool in xvfb-run xdotool import "${@:2}"; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (./test installs it)" >&2; exit 1; }
  done
  mkdir -p "$1"
  shots="$(cd "$1" && pwd)"
  rm -f "$shots"/*.png
  scratch="$(mktemp -d)"
  trap 'rm -rf "$scratch"' EXIT
}

# A new user's environment: $scratch as the home and none of the program's
# variables (the sanitizers' options pass).
fresh_home() {
  clean=(env -i HOME="$scratch" PATH="$PATH" LANG="${LANG:-C.UTF-8}")
  [ -n "${ASAN_OPTIONS:-}" ] && clean+=(ASAN_OPTIONS="$ASAN_OPTIONS")
  [ -n "${UBSAN_OPTIONS:-}" ] && clean+=(UBSAN_OPTIONS="$UBSAN_OPTIONS")
  return 0
}

# A display number that no server holds (no lock file, no socket), looked for
# from a number of its own: tests run side by side (and other trees' tests
# beside them), and two starting at once should not both take the first free one.
# xvfb-run -a goes on from it should a server take it meanwhile.
free_display() {
  local n=$((100 + RANDOM % 800)) i
  for i in $(seq 800); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || break
    n=$((n >= 899 ? 100 : n + 1))
  done
  echo "$n"
}

kit_file="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/window_kit.sh"

# Inside xvfb-run: waits until the display answers (20 seconds at most), since a
# program started before it takes connections fails at once.
display_answers() {
  local i
  for i in $(seq 200); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "FAIL: the virtual display $DISPLAY did not answer within 20 seconds" >&2
  return 1
}

# on_free_display SERVER_ARGS COMMAND...: runs COMMAND on a fresh virtual display
# once the display answers. The server does not reset when its last client
# leaves: the probe above is such a client, and a program connecting while the
# server resets is refused (a keyboard layout set would be lost as well).
on_free_display() {
  local args="$1"
  shift
  xvfb-run -a -n "$(free_display)" -s "$args -noreset" \
    bash -c 'source "$0" && display_answers && exec "$@"' "$kit_file" "$@"
}

# on_display WIDTHxHEIGHT [env ...] -- ARG...: runs this script with --inside
# ARG... on a fresh virtual screen. The environment goes before xvfb-run, so
# that it keeps the display it sets.
on_display() {
  local size="$1" prefix=()
  shift
  while [ "$1" != "--" ]; do prefix+=("$1"); shift; done
  shift
  ${prefix[@]+"${prefix[@]}"} bash -c 'source "$0" && on_free_display "$@"' "$kit_file" \
    "-screen 0 ${size}x24" "$0" --inside "$@"
}

# scratch_database USER/PASSWORD: a new database of the bundled client library
# ($bin/liteoci-sql), known as "db" to programs given LITEOCI_CONFIG_DIR=$scratch/config.
scratch_database() {
  mkdir -p "$scratch/config"
  echo "db = $scratch/db" >"$scratch/config/databases"
  "$bin/liteoci-sql" --create "$scratch/db" "$1" >/dev/null
}

# The check programs of the folders take the Qt backend only when told.
check_program_env=(env -u QT_QPA_PLATFORM VELTRANE_BACKEND=qt)

# --- Inside --------------------------------------------------------------
# The caller sets $shots, $log (the program's output) and $pid once it starts it.

fail() {
  echo "FAIL: $*" >&2
  import -window root "$shots/failed.png" 2>/dev/null || true
  echo "--- windows shown:" >&2
  xdotool search --onlyvisible --name '.' getwindowname %@ >&2 2>/dev/null || true
  if [ -n "${log:-}" ] && [ -f "$log" ]; then
    echo "--- program output:" >&2
    cat "$log" >&2
  fi
  [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null
  exit 1
}

shot() { sleep 0.7; import -window root "$shots/$1"; }
type_text() { xdotool type --delay 40 "$1"; }

# window PATTERN WHAT [SECONDS]: the first visible window whose name matches,
# within SECONDS (30), or the end of the run saying what should have shown it.
window() {
  local w="" i
  for i in $(seq $((${3:-30} * 4))); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    [ -n "$w" ] && { echo "$w"; return; }
    sleep 0.25
  done
  fail "no window \"$1\" within ${3:-30} seconds ($2)"
}
gone() {
  local i
  for i in $(seq 120); do
    [ -z "$(xdotool search --onlyvisible --name "$1" 2>/dev/null || true)" ] && return
    sleep 0.25
  done
  fail "the window \"$1\" stayed ($2)"
}
# Gives a window the keyboard; without a window manager activation may fail.
focus() { xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1" 2>/dev/null || true; }

# at WINDOW X Y [xdotool click arguments...]: a click at (X, Y) of the window.
at() {
  local w="$1" x="$2" y="$3"
  shift 3
  xdotool mousemove --window "$w" "$x" "$y" click "${@:-1}"
  sleep 0.3
}

# ended WHAT: the program $pid ends within 30 seconds, with status 0.
ended() {
  local i status=0
  for i in $(seq 120); do kill -0 "$pid" 2>/dev/null || break; sleep 0.25; done
  kill -0 "$pid" 2>/dev/null && fail "the program did not end ($1)"
  wait "$pid" || status=$?
  pid=""
  [ "$status" = 0 ] || fail "the program ended with status $status ($1)"
}

# --- Check programs that print their state and rectangles to $log ----------

# start_check PROGRAM [ARG...]: runs a check program, its output in $log, as $pid
# (ended when the script ends).
start_check() {
  "$@" >"$log" 2>&1 &
  pid=$!
  trap 'kill $pid 2>/dev/null || true' EXIT
}

last_state() { grep '^state ' "$log" | tail -1 || true; }
# Waits (15 s at most) for the program's last state line to match.
expect() {
  local i
  for i in $(seq 60); do
    last_state | grep -Eq "$1" && return 0
    sleep 0.25
  done
  fail "expected state /$1/, last: $(last_state)"
}
# "left top width height" of a named rectangle, the last one printed.
rect() { grep "^rect $1 " "$log" | tail -1 | cut -d' ' -f3-; }
# Waits (60 s at most) for the rectangle NAME, which the program prints once its window stands.
rect_shown() {
  local i
  for i in $(seq 240); do grep -q "^rect $1 " "$log" && return 0; sleep 0.25; done
  fail "no window within 60 seconds"
}
# The middle of a rectangle, x from its left when given.
point() {
  local x y w h
  read -r x y w h <<<"$(rect "$1")"
  [ -n "$x" ] || fail "no rectangle for $1"
  echo "$((x + ${2:-$((w / 2))})) $((y + h / 2))"
}
# click NAME [X [BUTTON]]: a click in the named rectangle, x from its left when given.
click() {
  local x y
  read -r x y <<<"$(point "$1" "${2:-}")"
  xdotool mousemove "$x" "$y"
  sleep 0.1
  xdotool click "${3:-1}"
  sleep 0.2
}
# Presses at one point, moves in steps of 10 pixels to the other, releases.
drag() {
  local x0 y0 x1 y1 x y dx dy
  read -r x0 y0 <<<"$1"
  read -r x1 y1 <<<"$2"
  xdotool mousemove "$x0" "$y0"
  sleep 0.2
  xdotool mousedown 1
  x=$x0 y=$y0
  while [ "$x" -ne "$x1" ] || [ "$y" -ne "$y1" ]; do
    dx=$((x1 - x)) dy=$((y1 - y))
    [ $dx -gt 10 ] && dx=10
    [ $dx -lt -10 ] && dx=-10
    [ $dy -gt 10 ] && dy=10
    [ $dy -lt -10 ] && dy=-10
    x=$((x + dx)) y=$((y + dy))
    xdotool mousemove "$x" "$y"
    sleep 0.03
  done
  sleep 0.2
  xdotool mouseup 1
}
