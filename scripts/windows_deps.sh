#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds hidapi's Windows backend (windows/hid.c) with MinGW-w64 from Debian's own "hidapi"
# source package and installs it, with its CMake package, into a prefix:
#   bash scripts/windows_deps.sh PREFIX           a static library (the Qt-free test suites)
#   bash scripts/windows_deps.sh PREFIX shared    a DLL (the program, which ships it beside
#                                                 itself and which the end-to-end run under
#                                                 Wine gives the virtual panel's stand-in)
# The source comes through apt from Debian's archive (a deb-src entry is added for it when
# missing); nothing is downloaded from anywhere else. Skipped when PREFIX already has it.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=$(realpath -m "${1:?usage: windows_deps.sh PREFIX [shared]}")
shared=OFF
if [ "${2:-}" = shared ]; then shared=ON; fi
if [ -f "$prefix/lib/cmake/hidapi/hidapi-config.cmake" ]; then
  exit 0
fi
work="$prefix.src"
rm -rf "$work"
mkdir -p "$work"

. scripts/debian_source.sh
debian_source_entry hidapi windows_deps
(cd "$work" && apt-get source -qq hidapi >/dev/null 2>&1)
src=$(find "$work" -maxdepth 1 -mindepth 1 -type d -name 'hidapi-*' | head -n1)
[ -f "$src/windows/hid.c" ] || { echo "windows_deps: no windows/hid.c in the hidapi source package" >&2; exit 1; }

# hidapi's own CMake build compiles windows/hid.c and installs the package hidapi::hidapi.
cmake -S "$src" -B "$work/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=$shared -DHIDAPI_BUILD_HIDTEST=OFF \
  -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
cmake --build "$work/build" >/dev/null
cmake --install "$work/build" >/dev/null
rm -rf "$work"
echo "windows_deps: hidapi $(basename "$src") for Windows in $prefix"
