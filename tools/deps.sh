#!/usr/bin/env bash
# Installs the Debian packages Veltrane needs, when missing: what building and
# running the program need, and what the groups named add.
#   source tools/deps.sh run      ./run: the program alone
#   source tools/deps.sh test     ./test: the tests besides
#   tools/deps.sh bench           the benchmarks (bench/), which have no script of their own
#   source tools/deps.sh fuzz     fuzz/run
# One package a line, so that lists merge.
set -euo pipefail
# Building and running the program.
deps_run=(
  g++
  lld
  cmake
  ninja-build
  ccache
  pkg-config
  qt6-base-dev
  # A key's symbols from the X display's keyboard map.
  libxcb1-dev
  libsqlite3-dev
  libpcre2-dev
  libuemf-dev
  # The program draws with these fonts.
  fonts-liberation
  # xdg-open: the help address and links.
  xdg-utils
)
# The tests: GoogleTest; the real program and windows on a virtual display, driven
# with xdotool and photographed with ImageMagick (import), other programs' copies
# made with xclip, national keyboard layouts set with setxkbmap (x11-xkb-utils);
# printed pages read back (poppler-utils); exported worksheets read back
# (python3-xlrd); the editor's RTF read back by a word processor
# (libreoffice-writer-nogui).
deps_test=(
  libgtest-dev
  libgmock-dev
  xvfb
  xauth
  x11-utils
  x11-xkb-utils
  xclip
  xdotool
  imagemagick
  poppler-utils
  python3-xlrd
  libreoffice-writer-nogui
)
# The benchmarks count instructions under callgrind.
deps_bench=(
  valgrind
)
# fuzz/run: clang and its fuzzer runtime.
deps_fuzz=(
  clang-14
  libclang-rt-14-dev
)
need=("${deps_run[@]}")
# A caller may name packages of its own.
need+=(${VELTRANE_EXTRA_DEPS:-})
for group in "$@"; do
  case "$group" in
    run) ;;
    test) need+=("${deps_test[@]}") ;;
    bench) need+=("${deps_bench[@]}") ;;
    fuzz) need+=("${deps_fuzz[@]}") ;;
    *) echo "tools/deps.sh: no group '$group' (run, test, bench, fuzz)" >&2; exit 2 ;;
  esac
done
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
unset deps_run deps_test deps_bench deps_fuzz need missing group p
# The compiler cache lives outside the checkout so that it survives a fresh clone.
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/veltrane-ccache}"
mkdir -p "$CCACHE_DIR"
# Paths stay absolute in the cache keys: a clone elsewhere (as CI makes) shares no
# entries with working trees that are being edited while they build.
