#!/usr/bin/env bash
# Two programs started apart on one copy of the sample, side by side on one
# virtual display, driven only with xdotool, both trying "Users" (its SQL reads
# ROWID, so the trial grid edits VTUSER): the first runs a script that changes
# CLERK's group and does not commit, which holds the row; the second changes
# the group in its trial grid and is told at its post that the record is locked
# by another user; the first changes the group in its own trial grid and posts,
# which commits, and the database holds its change; the second's post then says
# the record was changed by another user, and stores nothing; its trial run
# again, the second changes the group and posts, and the database holds that.
#
#   two_programs.sh BIN_DIR SHOT_DIR     (BIN_DIR holds veltrane, veltrane-sample, liteoci-sql)
#
# A screenshot is saved at each numbered step (SHOT_DIR/N-*.png) for a person to look at.
#
# Positions are the forms' own, from resources/*.dfm, measured from each
# window's top left corner: a sizeable window's client starts at (4, 23).
set -euo pipefail
source "$(dirname "$0")/program_kit.sh"

# "Create Drill Down": the tree below the side bar's captions and its tool bar,
# rows 16 high; the node page right of the tree, Run Trial first on its tool
# bar; the trial grid's rows 18 high, CLERK's the second, its group at 224.
TREE_ROW=$((23 + 40 + 26 + 14)) NODE_X=$((4 + 213 + 4)) NODE_Y=$((23 + 40 + 23))
GROUP_X=$((NODE_X + 224)) CLERK_Y=$((NODE_Y + 360 + 18))

if [ "${1:-}" = "--inside" ]; then
  shift
  bin="$1" shots="$2" dir="$3"
  log="$dir/first.log"
  group() {
    "$bin/liteoci-sql" QORVEX/QORVEX@VELTRANE <<<"select UGROUP from VTUSER where UNAME = 'CLERK';" | tail -n +2
  }
  # new_window PATTERN WHAT: a visible window matching PATTERN that is none of $known.
  new_window() {
    local w
    for _ in $(seq 120); do
      for w in $(xdotool search --onlyvisible --name "$1" 2>/dev/null || true); do
        case " $known " in *" $w "*) ;; *) echo "$w"; return ;; esac
      done
      sleep 0.25
    done
    fail "no new window \"$1\" ($2)"
  }
  # count PATTERN: how many visible windows match.
  count() { xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l; }
  # start NAME X: a program whose output goes to $dir/NAME.log, logged on as
  # ADMIN, its main window moved to X on the screen, in "Create Drill Down"
  # (the caption at the bottom of the side bar) with "Users" (the fourth row)
  # chosen. Sets $started_pid, $started_logon and $started_main.
  start() {
    known="$(xdotool search --onlyvisible --name '.' 2>/dev/null | paste -sd' ' || true)"
    "$bin/veltrane" >"$dir/$1.log" 2>&1 &
    started_pid=$!
    started_logon=$(new_window '^Veltrane - Version 2.0 Beta$' "the $1 program started")
    focus "$started_logon"
    type_text admin
    xdotool key Tab
    type_text admin
    xdotool key Return
    started_main=$(new_window '^Veltrane$' "the $1 program logged on")
    xdotool windowmove --sync "$started_main" "$2" 0 2>/dev/null || xdotool windowmove "$started_main" "$2" 0
    sleep 0.5
    at "$started_main" $((818 / 2)) $((572 - 16))
    sleep 0.5
    at "$started_main" 55 $((TREE_ROW + 3 * 16))
  }
  # A box over a main window: two visible windows named "Veltrane" became three.
  box_shown() {
    for _ in $(seq 40); do
      [ "$(count '^Veltrane$')" -ge 3 ] && return
      sleep 0.25
    done
    fail "no box ($1)"
  }
  box_gone() {
    for _ in $(seq 40); do
      [ "$(count '^Veltrane$')" = 2 ] && return
      sleep 0.25
    done
    fail "$1 stayed"
  }
  # Run Trial on a main window.
  trial() { at "$1" $((NODE_X + 11)) $((NODE_Y + 56 + 11)); sleep 1.5; }

  # 1. The first program: on the "Before Script" page of "Users" a script that
  # changes CLERK's group to 20, run and not committed: its session holds the
  # row. Its trial shows the change.
  start first 0
  pid=$started_pid first_pid=$started_pid first_logon=$started_logon first=$started_main
  at "$first" $((NODE_X + 40)) $((NODE_Y + 101))
  at "$first" $((NODE_X + 250)) $((NODE_Y + 140))
  type_text "update VTUSER set UGROUP = 20 where UNAME = 'CLERK';"
  trial "$first"
  at "$first" $((NODE_X + 112)) $((NODE_Y + 101))
  trial "$first"
  shot 1-first.png
  [ "$(count '^Veltrane$')" = 1 ] || fail "the first's script or trial showed a box"

  # 2. The second program beside it, "Users" tried as it is.
  start second 860
  second_pid=$started_pid second_logon=$started_logon second=$started_main
  trial "$second"
  shot 2-both.png
  [ "$(group)" = 10 ] || fail "CLERK's group is not the sample's: $(group)"

  # 3. The second changes CLERK's group to 30 and posts (Up): the record is locked.
  log="$dir/second.log"
  at "$second" "$GROUP_X" "$CLERK_Y"
  type_text 30
  xdotool key Up
  box_shown "the second's post of a record the first holds"
  shot 3-locked.png
  xdotool key Return
  box_gone "the box of the locked record"
  [ "$(group)" = 10 ] || fail "the second's post went through the first's lock: $(group)"

  # 4. The first changes the same group to 25 and posts: it commits, and its change stays.
  log="$dir/first.log"
  at "$first" "$GROUP_X" "$CLERK_Y"
  type_text 25
  xdotool key Up
  sleep 1
  [ "$(count '^Veltrane$')" = 2 ] || fail "the first's post of the row it holds showed a box"
  [ "$(group)" = 25 ] || fail "the first's post did not store its change: $(group)"
  shot 4-first-posted.png

  # 5. The second posts again: the record was changed meanwhile, and stays the first's.
  log="$dir/second.log"
  focus "$second"
  at "$second" "$GROUP_X" "$CLERK_Y"
  xdotool key Up
  box_shown "the second's post of a record the first changed"
  shot 5-changed.png
  xdotool key Return
  box_gone "the box of the changed record"
  [ "$(group)" = 25 ] || fail "the second's stale post overwrote the first's change: $(group)"

  # 6. The second drops its edit (Escape), tries again and changes the group to 30: it stays.
  at "$second" "$GROUP_X" "$CLERK_Y"
  xdotool key Escape
  trial "$second"
  at "$second" "$GROUP_X" "$CLERK_Y"
  type_text 30
  xdotool key Up
  sleep 1
  [ "$(count '^Veltrane$')" = 2 ] || fail "the second's post after a new trial showed a box"
  [ "$(group)" = 30 ] || fail "the second's post after a new trial did not store its change: $(group)"
  shot 6-second-posted.png

  # 7. Both end: the first asks about its script (No), and Exit ends each.
  pid=$second_pid
  at "$second" $((818 - 12)) 11
  for _ in $(seq 120); do
    xdotool search --onlyvisible --name '^Veltrane$' 2>/dev/null | grep -qx "$second" || break
    sleep 0.25
  done
  xdotool search --onlyvisible --name '^Veltrane$' 2>/dev/null | grep -qx "$second" &&
    fail "the second's main window stayed"
  focus "$second_logon"
  xdotool key Escape
  ended "Exit on the second's logon window"
  log="$dir/first.log" pid=$first_pid main=$first logon=$first_logon
  at "$main" $((818 - 12)) 11
  confirm=$(window '^Confirm$' "closing with the script typed")
  focus "$confirm"
  xdotool key n
  gone '^Veltrane$' "No on the question"
  focus "$logon"
  xdotool key Escape
  ended "Exit on the first's logon window"
  exit 0
fi

bin="$(cd "$1" && pwd)"
window_setup "$2"
fresh_home
"${clean[@]}" "$bin/veltrane-sample" install >/dev/null
"${clean[@]}" "$bin/liteoci-sql" QORVEX/QORVEX@VELTRANE >/dev/null <<<"update UDDSQL set SQLTEXT =
'select ROWID, UNAME, UGROUP from VTUSER order by UNAME' where RECORDID = 8; commit;"
on_display 1700x1000 "${clean[@]}" -- "$bin" "$shots" "$scratch"
echo "Screenshots in $shots"
