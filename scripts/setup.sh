#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what the build, the tests and the demo need from Debian's packages.
#   bash scripts/setup.sh             the native build, its tests and the demo
#   bash scripts/setup.sh --windows   also the Windows cross build and Wine (windows_check.sh)
#   bash scripts/setup.sh --macos     also what the macOS check needs besides Zig (macos_check.sh)
# Safe to run again: only missing packages are installed.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev librsvg2-bin
  libhidapi-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libfreetype-dev zlib1g-dev fonts-dejavu-core
  xvfb xauth x11-utils iproute2
  dpkg-dev lintian appstream devscripts
)
# Every program and package the CMake files look for comes from one of these lists (or from
# setup-fuzz.sh for the fuzz build): scripts/setup_check.sh holds the two together.
# librsvg2-bin: rsvg-convert draws the program's icon from its SVG for the window.
# dpkg-dev: dpkg-shlibdeps for the .deb's dependencies, dpkg-source for hidapi's sources.
# lintian, appstream (appstreamcli) and devscripts (hardening-check): the package test's
# checks of the .deb, its metainfo file and the program's hardening.
# For Windows: MinGW-w64 with POSIX threads, GoogleTest's sources to build for it, and
# Wine to run the test suites; for the whole program also the icon's packer (the SVG drawn
# at each size by the base set's rsvg-convert, packed into an .ico), the installer's
# compiler, and a window grab.
WINDOWS_PACKAGES=(
  g++-mingw-w64-x86-64-posix googletest
  wine wine64
  icoutils nsis x11-apps x11-utils xdotool netpbm
)

# For macOS: llvm for llvm-objdump, which reads the Mach-O programs' headers; npm, which
# fetches Zig (scripts/setup-macos.sh), unless a Node.js of another origin brought one.
MACOS_PACKAGES=(llvm)

for arg in "$@"; do
  case "$arg" in
    --windows) PACKAGES+=("${WINDOWS_PACKAGES[@]}") ;;
    --macos)
      PACKAGES+=("${MACOS_PACKAGES[@]}")
      if ! command -v npm >/dev/null; then PACKAGES+=(npm); fi
      ;;
    *) echo "setup: unknown option $arg" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq >/dev/null
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
