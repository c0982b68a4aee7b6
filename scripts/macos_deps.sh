#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# hidapi for the macOS cross check, without a macOS build of it: its public headers
# (hidapi.h and mac/hidapi_darwin.h, from Debian's own "hidapi" source package, the version
# of the host's libhidapi-dev) and a text stub of libhidapi.dylib (.tbd) listing the functions
# those headers export, with a CMake package naming it, in a prefix:
#   bash scripts/macos_deps.sh PREFIX
# A program linked against the stub records the library exactly as it would the real one.
# The source comes through apt from Debian's archive (a deb-src entry is added for it when
# missing); nothing is downloaded from anywhere else. Skipped when PREFIX already has it.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=$(realpath -m "${1:?usage: macos_deps.sh PREFIX}")
# Kept in step with the stub below: a prefix made by an older form of this script is redone.
stamp="$prefix/lib/cmake/hidapi/stub-$(grep -v "SPDX-License-Identifier" "$0" | sha256sum | cut -c1-12)"
if [ -f "$stamp" ]; then
  exit 0
fi
work="$prefix.src"
rm -rf "$work" "$prefix"
mkdir -p "$work"

. scripts/debian_source.sh
debian_source_entry hidapi macos_deps
(cd "$work" && apt-get source -qq --download-only hidapi >/dev/null 2>&1 && dpkg-source -x --no-check ./*.dsc >/dev/null 2>&1)
src=$(find "$work" -maxdepth 1 -mindepth 1 -type d -name 'hidapi-*' | head -n1)
headers=("$src/hidapi/hidapi.h" "$src/mac/hidapi_darwin.h")
for h in "${headers[@]}"; do
  [ -f "$h" ] || { echo "macos_deps: no $h in the hidapi source package" >&2; exit 1; }
done

mkdir -p "$prefix/include/hidapi" "$prefix/lib/cmake/hidapi"
cp "${headers[@]}" "$prefix/include/hidapi/"

# The exported functions: each declaration marked HID_API_EXPORT, by its name before "(".
symbols=$(cat "${headers[@]}" | grep -E 'HID_API_EXPORT' | grep -v '#define' |
          sed -nE 's/.*[ *](hid_[A-Za-z0-9_]+)[ ]*\(.*/_\1/p' | sort -u)
count=$(wc -l <<<"$symbols")
if [ "$count" -lt 20 ]; then
  echo "macos_deps: only $count exported functions found in hidapi's headers" >&2
  exit 1
fi
version=$(sed -nE 's/^#define HID_API_VERSION_(MAJOR|MINOR|PATCH) ([0-9]+).*/\2/p' "$src/hidapi/hidapi.h" | paste -sd.)

# The install name is the one hidapi's own CMake build gives the library on macOS
# (@rpath/libhidapi.0.dylib) and the one a .app keeps when it bundles the library in
# Contents/Frameworks with that folder as the program's run path: the program then loads it
# from inside the bundle, never from Homebrew's folder.
{
  echo "--- !tapi-tbd"
  echo "tbd-version: 4"
  echo "targets: [ x86_64-macos, arm64-macos ]"
  echo "install-name: '@rpath/libhidapi.0.dylib'"
  echo "current-version: $version"
  echo "compatibility-version: 0"
  echo "exports:"
  echo "  - targets: [ x86_64-macos, arm64-macos ]"
  echo "    symbols: [ $(paste -sd, <<<"$symbols" | sed 's/,/, /g') ]"
  echo "..."
} >"$prefix/lib/libhidapi.tbd"

cat >"$prefix/lib/cmake/hidapi/hidapi-config.cmake" <<'CONFIG'
# hidapi for the macOS cross check (scripts/macos_deps.sh): the link stub of libhidapi.dylib.
get_filename_component(_hidapi_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(NOT TARGET hidapi::hidapi)
  add_library(hidapi::hidapi SHARED IMPORTED)
  set_target_properties(hidapi::hidapi PROPERTIES
    IMPORTED_LOCATION "${_hidapi_prefix}/lib/libhidapi.tbd"  # its install name is inside
    INTERFACE_INCLUDE_DIRECTORIES "${_hidapi_prefix}/include/hidapi")
endif()
set(hidapi_FOUND TRUE)
CONFIG
echo "set(PACKAGE_VERSION \"$version\")" >"$prefix/lib/cmake/hidapi/hidapi-config-version.cmake"
rm -rf "$work"
touch "$stamp"
echo "macos_deps: hidapi $version headers and link stub ($count functions) in $prefix"
