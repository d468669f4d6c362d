#!/usr/bin/env bash
# Installs the Debian packages Veltrane builds and runs with, when missing.
set -euo pipefail
need=(g++ lld cmake ninja-build ccache pkg-config qt6-base-dev libsqlite3-dev libpcre2-dev libuemf-dev libgtest-dev
      libgmock-dev fonts-liberation xvfb xauth xdg-utils poppler-utils xdotool x11-utils imagemagick python3-xlrd
      libreoffice-writer-nogui)
# The benches count instructions under callgrind.
need+=(valgrind)
# A script with needs of its own adds them here (fuzz/run: clang and its fuzzer runtime).
need+=(${VELTRANE_EXTRA_DEPS:-})
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The compiler cache lives outside the checkout so that it survives a fresh clone.
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/veltrane-ccache}"
mkdir -p "$CCACHE_DIR"
# Paths stay absolute in the cache keys: a clone elsewhere (as CI makes) shares no
# entries with working trees that are being edited while they build.
