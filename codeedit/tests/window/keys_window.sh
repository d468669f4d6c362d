#!/usr/bin/env bash
# The code editor's keys in a real window, on the Qt backend under a virtual
# display, driven only with xdotool: Shift+Ctrl+digit sets a bookmark and
# Ctrl+digit goes to it, Ctrl with punctuation is no key of the editor, and
# none of them types its character; AltGr still types the character of a
# national layout. Delete takes a character and types none, and the keys that
# type nothing on Windows (Insert, the arrows, Home, End, the page and
# function keys, Escape) leave the text alone.
# Then the same on a German and a French keyboard, for every key of the digit
# row: the key is its digit whatever it types (a German Shift+6 is "&", a French
# 1 is "&" unshifted), AltGr types "€" and "@", and the dead key "^" makes
# "ê" of the "e" after it and "^" of a space; before a key it does not combine
# with ("x"), a dead key types its own character, then the key, and before a key
# held with Ctrl nothing: the key is a command.
#
#   keys_window.sh CHECK_PROGRAM SHOT_DIR
#
# The display's own map has AltGr (the level-three shift) and one key that
# answers it as a German keyboard does: the key left of Z (keycode 94) gives "|"
# with AltGr and "¦" with AltGr and Shift. The other layouts are set with
# setxkbmap while the program holds the display: a virtual display left by its
# last client takes its own map again. The screenshots (keys.png, keys-de.png,
# keys-fr.png) stay for a person to look at.
set -euo pipefail
source "$(dirname "$0")/../../../platform/tests/window/window_kit.sh"

if [ "${1:-}" = "--inside" ]; then
  shift
  program="$1" shots="$2" log="$3"
  start_check "$program"
  rect_shown Row.0
  line1='BIG Medium line 1 and some plain words'
  line4='BIG Medium line 4 and some plain words'
  expect "^state caret=0,0 .* marks= text=$line1\$"
  lines=$(last_state | sed 's/.* lines=\([0-9]*\) .*/\1/')
  w=$(window '^Memo Check$' "the check program")
  focus "$w"
  # chord MODIFIERS KEY...: the modifiers held a moment before the keys, as a hand
  # holds them (pressed at once, the display may report a key without them).
  chord() {
    xdotool keydown "$1"
    sleep 0.2
    xdotool key --delay 100 "${@:2}"
    sleep 0.1
    xdotool keyup "$1"
  }

  chord ctrl+shift 1
  expect "^state caret=0,0 .* marks=1@0,0; text=$line1\$"
  xdotool key Down Down Down End
  expect "^state caret=38,3 .* text=$line4\$"
  chord ctrl+shift 0
  expect "^state caret=38,3 .* marks=1@0,0;10@38,3; text=$line4\$"
  chord ctrl 1
  expect "^state caret=0,0 .* marks=1@0,0;10@38,3; text=$line1\$"
  chord ctrl 0
  expect "^state caret=38,3 .* text=$line4\$"
  # Shift+Ctrl+5 is a bookmark too, not "%"; Ctrl with "." or "-" does nothing.
  chord ctrl+shift 5
  chord ctrl period minus
  expect "^state caret=38,3 .* marks=1@0,0;5@38,3;10@38,3; text=$line4\$"
  type_text "x"
  expect "^state caret=39,3 .* text=${line4}x\$"
  chord ISO_Level3_Shift 94
  chord ISO_Level3_Shift+shift 94
  expect "^state caret=41,3 .* text=${line4}x\\|\\\\xA6\$"
  shot keys.png
  chord ctrl 1
  expect "^state caret=0,0 .* text=$line1\$"
  # X11's text for Delete is DEL (0x7F): it types nothing here.
  xdotool key Delete
  expect "^state caret=0,0 .* text=${line1#B}\$"
  xdotool key --delay 50 Insert Insert Right Left Down Up End Home Next Prior Escape F1 F2 F4 F7 F8 F11 F12
  xdotool key ctrl+Home
  sleep 0.5
  expect "^state caret=0,0 .* text=${line1#B}\$"
  xdotool key ctrl+End
  sleep 0.5
  at_end=$(last_state)
  xdotool key Delete KP_Delete
  sleep 0.5
  [ "$(last_state)" = "$at_end" ] || fail "Delete at the end changed $at_end to $(last_state)"
  [[ "$at_end" == *" lines=$lines "* ]] || fail "the text has other lines: $at_end"

  # The digit row is keycodes 10 ("1") to 19 ("0"); bookmark 10 is the 0 key's.
  text_of() { echo "BIG Medium line $(($1 + 1)) and some plain words"; }
  to_line() {
    xdotool key ctrl+Home
    [ "$1" -gt 0 ] && xdotool key --delay 20 --repeat "$1" Down
    expect "^state caret=0,$1 .* text=$(text_of "$1")\$"
  }
  # layout_keys LAYOUT FIRST_LINE TYPED_LINE EURO_KEY AT_KEY: bookmarks 1 to 10 on
  # lines FIRST_LINE on, then AltGr with the keys of "€" and "@" on TYPED_LINE.
  layout_keys() {
    local layout="$1" first="$2" typed="$3" i n line
    setxkbmap "$layout" || fail "setxkbmap $layout"
    [ "$(setxkbmap -query | awk '/^layout/ {print $2}')" = "$layout" ] || fail "the display kept its layout"
    sleep 0.5
    to_line "$first"
    for i in $(seq 10); do
      line=$((first + i - 1))
      chord ctrl+shift $((9 + i))
      expect "^state caret=0,$line .* marks=([^ ]*;)?$i@0,$line; text=$(text_of "$line")\$"
      xdotool key Down
    done
    xdotool key ctrl+Home
    for i in $(seq 10); do
      line=$((first + i - 1))
      chord ctrl $((9 + i))
      expect "^state caret=0,$line .* text=$(text_of "$line")\$"
    done
    to_line "$typed"
    xdotool key End
    chord ISO_Level3_Shift "$4"
    chord ISO_Level3_Shift "$5"
    expect "^state caret=41,$typed .* text=$(text_of "$typed")\\\\x80@\$"
    xdotool key --delay 100 dead_circumflex e dead_circumflex space
    expect "^state caret=43,$typed .* text=$(text_of "$typed")\\\\x80@\\\\xEA\\^\$"
    # Keys it does not combine with: the dead key's own character, then the key.
    xdotool key --delay 100 dead_circumflex x dead_acute q
    expect "^state caret=47,$typed .* text=$(text_of "$typed")\\\\x80@\\\\xEA\\^\\^x\\\\xB4q\$"
    shot "keys-$layout.png"
    # With Ctrl the key after a dead key is a command: Ctrl+Z takes the typing back.
    xdotool key --delay 100 dead_circumflex ctrl+z
    expect "^state caret=39,$typed .* text=$(text_of "$typed")\$"
  }
  layout_keys de 5 25 26 24   # AltGr+E is "€", AltGr+Q "@"
  layout_keys fr 15 26 26 19  # AltGr+E is "€", AltGr+à (the 0 key) "@"
  kill $pid 2>/dev/null || true
  exit 0
fi

program="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
window_setup "$2" setxkbmap
export scratch
on_display 800x600 "${check_program_env[@]}" -- "$program" "$shots" "$scratch/log"
echo "Screenshot in $shots"
