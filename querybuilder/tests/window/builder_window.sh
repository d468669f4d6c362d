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
source "$(dirname "$0")/../../../platform/tests/window/window_kit.sh"

if [ "${1:-}" = "--inside" ]; then
  shift
  bin="$1" shots="$2" log="$3"
  newest_shot() { ls -t "$shots"/*-state.png | head -1; }

  export LITEOCI_CONFIG_DIR="$scratch/config"
  QB_ADD="CUSTOMERS,ORDERS;CUSTOMERS,ORDERS,ORDER_LINES,PRODUCTS" \
    "$bin/querybuilder_builder_check" "$shots" >"$log" 2>&1 &
  pid=$!
  trap 'kill $pid 2>/dev/null || true' EXIT
  rect_shown ToolButton9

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
window_setup "$2"
mkdir -p "$scratch/config"
echo "VELTRANE = $scratch/sample" >"$scratch/config/databases"
LITEOCI_CONFIG_DIR="$scratch/config" "$bin/veltrane-sample" create "$scratch/sample" >/dev/null
export scratch
on_display 1024x768 "${check_program_env[@]}" -- "$bin" "$shots" "$scratch/log"
echo "Screenshots in $shots"
