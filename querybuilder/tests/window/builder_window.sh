#!/usr/bin/env bash
# The builder's window in a real window, over the sample database as QORVEX:
# the check program on the Qt backend under a virtual display, driven only
# with xdotool. Add Table places CUSTOMERS and ORDERS; a drag of CUST_ID onto
# CUST_ID links them; ticking NAME and AMOUNT and "Generate SQL" shows the
# statement; New, the four tables and "Auto Link Tables" make three links.
#
#   builder_window.sh BIN_DIR SHOT_DIR
#
# The program saves the window after each change (N-state.png); the script
# keeps after-drag.png, columns-page.png, sql-page.png and after-autolink.png for a person to look at.
set -euo pipefail

if [ "${1:-}" = "--inside" ]; then
  shift
  bin="$1" shots="$2" log="$3"
  fail() {
    echo "FAIL: $*" >&2
    echo "--- program output:" >&2
    cat "$log" >&2
    exit 1
  }
  last_state() { grep '^state ' "$log" | tail -1 || true; }
  expect() {
    for _ in $(seq 60); do
      last_state | grep -Eq "$1" && return 0
      sleep 0.25
    done
    fail "expected state /$1/, last: $(last_state)"
  }
  rect() { grep "^rect $1 " "$log" | tail -1 | cut -d' ' -f3-; }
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
  newest_shot() { ls -t "$shots"/*-state.png | head -1; }

  export LITEOCI_CONFIG_DIR="$work/config"
  QB_ADD="CUSTOMERS,ORDERS;CUSTOMERS,ORDERS,ORDER_LINES,PRODUCTS" \
    "$bin/querybuilder_builder_check" "$shots" >"$log" 2>&1 &
  pid=$!
  trap 'kill $pid 2>/dev/null || true' EXIT
  for _ in $(seq 240); do grep -q '^rect ToolButton9 ' "$log" && break; sleep 0.25; done
  grep -q '^rect ToolButton9 ' "$log" || fail "no window within 60 seconds"

  click BtnAddTable
  expect '^state boxes=CUSTOMERS,ORDERS '
  sleep 0.3
  drag "$(point CUSTOMERS.CUST_ID 40)" "$(point ORDERS.CUST_ID 40)"
  expect '^state boxes=CUSTOMERS,ORDERS links=CUSTOMERS.CUST_ID-ORDERS.CUST_ID/00 '
  sleep 0.3
  cp "$(newest_shot)" "$shots/after-drag.png"
  # The check boxes of NAME and AMOUNT.
  click CUSTOMERS.NAME 7
  click ORDERS.AMOUNT 7
  expect ' grid=NAME,AMOUNT '
  sleep 0.3
  cp "$(newest_shot)" "$shots/columns-page.png"
  click btnSQL
  expect ' page=SQL sql=SELECT  A.NAME, B.AMOUNT\|FROM  QORVEX.CUSTOMERS A, QORVEX.ORDERS B\|WHERE  A.CUST_ID=B.CUST_ID$'
  sleep 0.3
  cp "$(newest_shot)" "$shots/sql-page.png"

  click btnNew
  expect '^state boxes= links= grid= page=Columns sql=$'
  click BtnAddTable
  expect '^state boxes=CUSTOMERS,PRODUCTS,ORDERS,ORDER_LINES '
  click BtnAutoJoin
  expect 'links=CUSTOMERS.CUST_ID-ORDERS.CUST_ID/00,PRODUCTS.PRODUCT_ID-ORDER_LINES.PRODUCT_ID/00,ORDERS.ORDER_ID-ORDER_LINES.ORDER_ID/00 '
  sleep 0.3
  cp "$(newest_shot)" "$shots/after-autolink.png"
  kill $pid 2>/dev/null || true
  exit 0
fi

bin="$(cd "$1" && pwd)"
shots="$2"
for tool in xvfb-run xdotool; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (./test installs it)" >&2; exit 1; }
done
mkdir -p "$shots"
shots="$(cd "$shots" && pwd)"
rm -f "$shots"/*.png
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config"
echo "VELTRANE = $work/sample" >"$work/config/databases"
LITEOCI_CONFIG_DIR="$work/config" "$bin/veltrane-sample" create "$work/sample" >/dev/null
export work
env -u QT_QPA_PLATFORM VELTRANE_BACKEND=qt xvfb-run -a -s '-screen 0 1024x768x24' "$0" --inside "$bin" "$shots" "$work/log"
echo "Screenshots in $shots"
