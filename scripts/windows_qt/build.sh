# SPDX-License-Identifier: MIT
# What defines the Windows Qt build: sourced by scripts/windows_qt.sh, which keys its cache
# folder on the Qt version and a hash of this file alone. Any edit here means a rebuild of
# about 40 minutes on a 2-core machine, so change it only when the build itself must change.
#
# Expects: $src (the unpacked qtbase source), $qt_build (an empty build folder), $qt_prefix
# (the install folder), $qt_toolchain (where the toolchain file goes), $qt_jobs.

# Debian's own security fixes for the modules built here, from its source package.
qt_patches=(cve-2023-32763.diff)

# The MinGW-w64 toolchain Qt is built with. qt-cmake refers to it by its absolute path, so it
# lives beside the installed Qt, never in a checkout that may move.
qt_write_toolchain() {
  cat >"$1" <<'TOOLCHAIN'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_AR x86_64-w64-mingw32-ar CACHE FILEPATH "")
set(CMAKE_RANLIB x86_64-w64-mingw32-ranlib CACHE FILEPATH "")
list(APPEND CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/x86_64-w64-mingw32/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
TOOLCHAIN
}

# Core, Gui, Widgets and the windows platform plugin; every third-party library bundled (a
# Windows user has none of them); no OpenGL (the window paints in software). The tablet
# support needs Wacom's headers, which Debian's source leaves out: off. direct2d stays at
# its default because the DirectWrite font database is compiled only with it.
qt_configure_options=(
  -G Ninja
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=ON
  -DQT_HOST_PATH=/usr
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQT_QMAKE_TARGET_MKSPEC=win32-g++
  -DQT_BUILD_EXAMPLES=OFF
  -DQT_BUILD_TESTS=OFF
  -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_system_zlib=OFF
  -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_png=OFF
  -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_freetype=OFF
  -DFEATURE_jpeg=OFF
  -DFEATURE_zstd=OFF
  -DFEATURE_network=OFF
  -DFEATURE_sql=OFF
  -DFEATURE_testlib=OFF
  -DFEATURE_dbus=OFF
  -DFEATURE_opengl=OFF
  -DINPUT_opengl=no
  -DFEATURE_vulkan=OFF
  -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF
  -DFEATURE_xml=OFF
  -DFEATURE_tabletevent=OFF
)

qt_build_and_install() {
  qt_write_toolchain "$qt_toolchain"
  local p
  for p in "${qt_patches[@]}"; do
    patch -d "$src" -p1 -s <"$src/debian/patches/$p"
  done
  cmake -S "$src" -B "$qt_build" "${qt_configure_options[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$qt_toolchain" -DCMAKE_INSTALL_PREFIX="$qt_prefix"
  cmake --build "$qt_build" --parallel "$qt_jobs"
  cmake --install "$qt_build"
}
