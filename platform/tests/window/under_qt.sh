#!/usr/bin/env bash
# A test program once more through the Qt backend, on a virtual display of its
# own: under_qt.sh PROGRAM [ARGUMENT...].
set -euo pipefail
source "$(dirname "$0")/window_kit.sh"
exec env -u QT_QPA_PLATFORM VELTRANE_HEADLESS=1 VELTRANE_BACKEND=qt \
  bash -c 'source "$0" && on_free_display "$@"' "$kit_file" "-screen 0 1280x1024x24" "$@"
