#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds Qt (Core, Gui, Widgets, the windows platform plugin) for 64-bit Windows with
# MinGW-w64 from Debian's own qt6-base source package, the same version as the host's Qt,
# whose moc, rcc and uic serve the build. Installed into a cache folder outside the checkout,
# keyed by the Qt version and a hash of scripts/windows_qt/build.sh (what defines the build);
# a later run finds it there and takes seconds. Prints the Qt prefix on its last line.
#   bash scripts/windows_qt.sh            (TORVANE_CACHE=<folder> to choose the cache)
# Builds at low priority: a user may be working on the machine meanwhile.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
definition="$PWD/scripts/windows_qt/build.sh"

bash scripts/setup.sh --windows >&2

qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev | sed 's/+.*//')
# The licence line says nothing about the build: a Qt built before it was added still counts.
key=$(grep -v "SPDX-License-Identifier" "$definition" | sha256sum | cut -c1-12)
if [ -z "${TORVANE_CACHE:-}" ]; then
  if mkdir -p /var/cache/torvane 2>/dev/null && [ -w /var/cache/torvane ]; then
    TORVANE_CACHE=/var/cache/torvane
  else
    TORVANE_CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/torvane"
  fi
fi
folder="$TORVANE_CACHE/qt-$qt_version-mingw-$key"
qt_prefix="$folder/qt"
found() {
  echo "windows_qt: Qt $qt_version for Windows found in $folder ($(( $(date +%s) - start )) s)" >&2
  echo "$qt_prefix"
  exit 0
}
if [ -f "$folder/done" ]; then found; fi

# One build at a time: a second run (CI beside a session, say) waits for the first one and
# then uses its result.
mkdir -p "$TORVANE_CACHE"
exec 9>"$TORVANE_CACHE/qt-$qt_version-mingw-$key.lock"
if ! flock -n 9; then
  echo "windows_qt: another run is building Qt into $folder; waiting for it" >&2
  flock 9
fi
while [ -f "$folder/building.pid" ] && kill -0 "$(cat "$folder/building.pid")" 2>/dev/null; do
  [ -f "$folder/done" ] && break
  sleep 30
done
if [ -f "$folder/done" ]; then found; fi
# A fresh build has no folder yet: it writes its mark below, once the folder is made.
if [ -d "$folder" ]; then echo $$ >"$folder/building.pid"; fi

work="$folder/work"
qt_build="$work/build"
qt_toolchain="$folder/mingw-w64-x86_64.cmake"
qt_jobs=${TORVANE_QT_JOBS:-$(nproc)}
# An interrupted build (the machine stopped, a run killed) goes on where it was.
if [ -f "$qt_build/build.ninja" ] && [ -f "$qt_toolchain" ]; then
  echo "windows_qt: going on with the interrupted build in $qt_build" >&2
  env -u CMAKE_CXX_COMPILER_LAUNCHER -u CMAKE_C_COMPILER_LAUNCHER nice -n 19 \
    bash -c 'cmake --build "$1" --parallel "$2" && cmake --install "$1"' _ "$qt_build" "$qt_jobs" >&2
  rm -rf "$work" "$folder/building.pid"
  touch "$folder/done"
  echo "windows_qt: Qt $qt_version for Windows finished in $(( $(date +%s) - start )) s, $(du -sm "$qt_prefix" | cut -f1) MB in $qt_prefix" >&2
  echo "$qt_prefix"
  exit 0
fi

echo "windows_qt: building Qt $qt_version for Windows into $folder (about 35 minutes on 2 cores)" >&2
rm -rf "$work" "$qt_prefix"
mkdir -p "$work"
echo $$ >"$folder/building.pid"

. scripts/debian_source.sh
debian_source_entry qt6-base windows_qt
(cd "$work" && apt-get source --download-only -qq "qt6-base=$(dpkg-query -W -f='${Version}' qt6-base-dev)" >/dev/null 2>&1)
src="$work/qtbase"
mkdir -p "$src"
tar -xf "$work"/qt6-base_*.orig.tar.xz -C "$src" --strip-components=1
tar -xf "$work"/qt6-base_*.debian.tar.xz -C "$src"
fetched=$(date +%s)

# shellcheck source=windows_qt/build.sh
source "$definition"
export -f qt_build_and_install qt_write_toolchain
env -u CMAKE_CXX_COMPILER_LAUNCHER -u CMAKE_C_COMPILER_LAUNCHER nice -n 19 bash -c "$(declare -p src qt_build qt_prefix qt_toolchain qt_jobs qt_patches qt_configure_options); qt_build_and_install" >&2

rm -rf "$work" "$folder/building.pid"
touch "$folder/done"
end=$(date +%s)
echo "windows_qt: Qt $qt_version for Windows built in $(( end - start )) s (source $(( fetched - start )) s, build $(( end - fetched )) s), $(du -sm "$qt_prefix" | cut -f1) MB in $qt_prefix" >&2
echo "$qt_prefix"
