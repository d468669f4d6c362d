#!/usr/bin/env bash
# The tests leave the home of whoever runs them alone: run as a person runs them (none of the
# variables CTest sets), tests that make the program save its search options as it ends and
# export into the documents folder leave an empty home folder empty.
#
#   private_home.sh APP_TESTS
set -euo pipefail
tests="$1"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
if ! env -u VELTRANE_HEADLESS -u VELTRANE_CONFIG_DIR -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$home" \
  QT_QPA_PLATFORM=offscreen "$tests" \
  --gtest_filter='MainTest.TheSearchButtonsActOnTheEditorShown:ViewDataTest.ExportsCountTheirRowsInTheStatusPanel' \
  > "$home.log" 2>&1; then
  cat "$home.log"
  rm -f "$home.log"
  echo "FAIL: the tests failed"
  exit 1
fi
rm -f "$home.log"
left=$(cd "$home" && find . -mindepth 1)
if [ -n "$left" ]; then
  echo "FAIL: the tests wrote into the home folder:"
  echo "$left"
  exit 1
fi
echo "the home folder stayed empty"
