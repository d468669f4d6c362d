# Helpers of the builder's real-window scripts: they read the state and
# rectangle lines the check programs print to $log, and move the X pointer
# with xdotool.

fail() {
  echo "FAIL: $*" >&2
  echo "--- program output:" >&2
  cat "$log" >&2
  exit 1
}
last_state() { grep '^state ' "$log" | tail -1 || true; }
# Waits (15 s at most) for the program's last state line to match.
expect() {
  for _ in $(seq 60); do
    last_state | grep -Eq "$1" && return 0
    sleep 0.25
  done
  fail "expected state /$1/, last: $(last_state)"
}
# "left top width height" of a named rectangle, the last one printed.
rect() { grep "^rect $1 " "$log" | tail -1 | cut -d' ' -f3-; }
# The middle of a rectangle, x from its left when given.
point() {
  local x y w h
  read -r x y w h <<<"$(rect "$1")"
  [ -n "$x" ] || fail "no rectangle for $1"
  echo "$((x + ${2:-$((w / 2))})) $((y + h / 2))"
}
click() {
  local x y
  read -r x y <<<"$(point "$@")"
  xdotool mousemove "$x" "$y"
  sleep 0.1
  xdotool click 1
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
