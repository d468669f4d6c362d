#!/usr/bin/env bash
# The desktop's clipboard between the program and other programs, in real
# windows on the Qt backend under a virtual display, driven with xdotool and
# xclip. What another program copies before the program starts pastes; each
# later copy of another program pastes in its turn, text ("ü" one character)
# and a PNG; an enhanced and a Windows metafile offered by another program
# paste into the report designer's picture editor as metafiles; a metafile the
# program copies is offered to others as one, with its bytes.
#
#   clipboard_window.sh CHECK_PROGRAM SHOT_DIR
#
# The screenshots (1-text.png, 2-png.png, 3-emf.png, 4-wmf.png) stay for a
# person to look at.
set -euo pipefail
source "$(dirname "$0")/../../../platform/tests/window/window_kit.sh"

if [ "${1:-}" = "--inside" ]; then
  shift
  program="$1" shots="$2" log="$3" files="$4"
  # copy [TYPE] < BYTES: another program owns the clipboard with them, until the next copy.
  copy() { xclip -selection clipboard ${1:+-t "$1"}; }
  offered() { xclip -o -selection clipboard "$@"; }
  # copied_back TYPE FILE: the program's Copy offers the picture editor's metafile
  # as TYPE with the bytes of FILE, and a picture of it.
  copied_back() {
    local i targets
    printf 'text' | copy
    click Copy
    for i in $(seq 40); do offered -t TARGETS 2>/dev/null | grep -qx "$1" && break; sleep 0.25; done
    targets=$(offered -t TARGETS)
    grep -qx "$1" <<<"$targets" || fail "the program offers no $1: $targets"
    grep -qx image/png <<<"$targets" || fail "the program offers no picture: $targets"
    offered -t "$1" >"$files/offered"
    cmp -s "$files/offered" "$files/$2" || fail "the $1 offered is not $2"
  }
  # paste_into NAME: a click in the named rectangle, then Ctrl+V.
  paste_into() {
    click "$1"
    xdotool key ctrl+v
  }

  printf ' AAA' | copy
  start_check "$program" "$files"
  rect_shown PB1
  expect '^state text= picture=-$'
  paste_into Memo
  expect '^state text= AAA picture=-$'

  printf ' BBB ü' | copy
  paste_into Memo
  expect '^state text= AAA BBB \\xFC picture=-$'
  shot 1-text.png

  convert -size 30x20 xc:'#336699' "$files/blue.png"
  copy image/png <"$files/blue.png"
  paste_into PB1
  expect ' picture=TBitmap 30x20$'
  shot 2-png.png

  # Text again after the picture.
  printf ' CCC' | copy
  paste_into Memo
  expect '^state text= AAA BBB \\xFC CCC picture=TBitmap 30x20$'

  copy image/x-emf <"$files/sample.emf"
  paste_into PB1
  expect ' picture=TMetafile 96x48 enhanced$'
  shot 3-emf.png
  copied_back image/x-emf sample.emf

  # A Windows metafile under the name a word processor gives it.
  copy 'application/x-openoffice-wmf;windows_formatname="Image WMF"' <"$files/sample.wmf"
  paste_into PB1
  expect ' picture=TMetafile 96x48 windows$'
  shot 4-wmf.png
  copied_back image/x-wmf sample.wmf
  kill $pid 2>/dev/null || true
  exit 0
fi

program="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
window_setup "$2" xclip convert cmp
mkdir -p "$scratch/files"
on_display 800x600 "${check_program_env[@]}" -- "$program" "$shots" "$scratch/log" "$scratch/files"
echo "Screenshots in $shots"
