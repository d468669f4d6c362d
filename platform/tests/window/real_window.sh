#!/usr/bin/env bash
# The standard controls in a real window: the check program on the Qt backend
# under a virtual display, driven only with xdotool and read with xprop. Alt
# and a caption's letter press a button and toggle a box, Alt+Down leaves a
# combo's list open and the menu bar alone, a right click in an edit opens its
# menu and "Select All" selects the text, the desktop knows the window by its
# caption from the first paint. Delete takes a character and types none in the
# edit and the combo box's edit, and the keys that type nothing on Windows
# (Insert, the arrows, Home, End, the page and function keys, Escape) leave
# their text alone; the two lists of 30 items show their scroll bars, and the
# wheel scrolls the one under the pointer though the focus is elsewhere; Down in
# a radio group checks the next button; a case-forced edit turns müller, typed
# on a German layout, into MÜLLER.
#
#   real_window.sh PROGRAM SHOT_DIR
#
# The screenshots (1-window.png, 2-dropped.png, 3-context.png, 4-check-4x.png,
# 5-radio-4x.png, 6-lists.png) are for a person to look at.
set -euo pipefail
source "$(dirname "$0")/window_kit.sh"

if [ "${1:-}" = "--inside" ]; then
  shift
  prog="$1" shots="$2" log="$3"
  zoom() {
    local x y w h
    read -r x y w h <<<"$(rect "$1")"
    convert "$shots/1-window.png" -crop "${w}x${h}+${x}+${y}" +repage -scale 400% "$shots/$2"
  }

  "$prog" >"$log" 2>&1 &
  pid=$!
  w=$(window '^Platform Check$' "the program started" 60)
  # The desktop has the caption as soon as the window shows, and the program's class.
  name=$(xprop -id "$w" _NET_WM_NAME)
  [[ "$name" == *'= "Platform Check"' ]] || fail "the desktop's title is $name"
  class=$(xprop -id "$w" WM_CLASS)
  [[ "$class" == *'"platform_window_check"'* ]] || fail "the window's class is $class"
  rect_shown Edit
  focus "$w"
  shot 1-window.png
  zoom AutoCommit 4-check-4x.png
  zoom First 5-radio-4x.png
  expect ' bars=1,1 top=0 '
  # The wheel scrolls the list under the pointer while the edit keeps the focus,
  # and the list that has the focus.
  click Edit 60 1
  expect 'focus=Edit$'
  read -r x y <<<"$(point List)"
  xdotool mousemove "$x" "$y"
  sleep 0.1
  xdotool click --repeat 3 5
  expect ' bars=1,1 top=[1-9][0-9]* .*focus=Edit$'
  sleep 0.3
  shot 6-lists.png
  click List
  expect 'focus=List$'
  xdotool click --repeat 6 4
  expect ' bars=1,1 top=0 .*focus=List$'

  # An arrow key in the radio group checks the button it moves to.
  click First
  expect 'radio=First .*focus=First$'
  xdotool key Down
  expect 'radio=Second .*focus=Second$'
  xdotool key Up
  expect 'radio=First .*focus=First$'

  # A case-forced edit gives the code page's letters their capitals.
  # Typed on a German layout, as a German user would: its letters have keys of
  # their own, so xdotool does not rebind a spare key for each of them (a race
  # a busy machine loses).
  setxkbmap de
  sleep 0.5
  click Upper 20 1
  expect 'focus=Upper$'
  type_text 'müller größe'
  expect ' upper=\[M\\xDCLLER GR\\xD6\\xDFE\] '
  setxkbmap us
  sleep 0.5

  # Alt+C presses "&Copy" and leaves the focus in the edit; Alt+A toggles "&Auto commit".
  click Edit 60 1
  expect 'focus=Edit$'
  xdotool key alt+c
  expect 'copies=1 .*focus=Edit$'
  xdotool key alt+a
  expect 'auto=1 .*focus=AutoCommit$'
  xdotool key alt+a
  expect 'auto=0 '

  # Alt+Down opens the combo's list; releasing Alt leaves it open and the menu bar inactive.
  click Combo 20 1
  expect 'focus=Combo$'
  xdotool key alt+Down
  expect 'dropped=1 menu=0 '
  sleep 0.5
  expect 'dropped=1 menu=0 '
  shot 2-dropped.png
  xdotool key Escape
  expect 'dropped=0 menu=0 '

  # A right click in the edit opens its menu; "Select &All" selects the whole text.
  click Edit 30 1
  expect 'sel=[0-9]+,0 focus=Edit$'
  click Edit 30 3
  expect 'popup=1 '
  shot 3-context.png
  xdotool key a
  expect 'popup=0 sel=0,18 focus=Edit$'

  # Keys that type nothing on Windows type nothing here, whatever text the desktop gives them
  # (X11's for Delete is DEL).
  click Edit 60 1
  expect 'focus=Edit$'
  xdotool key Home Delete
  expect '^state edit=\[elect 1 from dual\] '
  xdotool key --delay 50 Insert Left Right Up Down Home End Prior Next Escape F1 F2 F3 F4 F5 F6 F7 F8 F9 F11 F12 \
    KP_Delete Delete
  sleep 0.5
  expect '^state edit=\[elect 1 from dual\] .*focus=Edit$'
  click Combo 20 1
  expect 'focus=Combo$'
  xdotool key Home Delete
  expect ' combo=\[cott\] '
  xdotool key --delay 50 Insert Left Right Home End Escape F1 F2 F5 F12 End Delete
  sleep 0.5
  expect ' combo=\[cott\] .*dropped=0 .*focus=Combo$'
  # The arrows and page keys pick an item whole.
  xdotool key --delay 50 Down Up Next Prior
  sleep 0.5
  expect ' combo=\[(Scott|Tiger|Dept|Emp)\] '

  # File, Exit ends the program.
  xdotool key alt+f
  expect 'menu=1 '
  xdotool key x
  ended "File, Exit"
  exit 0
fi

prog="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
window_setup "$2" xprop convert
on_display 800x600 "${check_program_env[@]}" -- "$prog" "$shots" "$scratch/log"
echo "Screenshots in $shots"
