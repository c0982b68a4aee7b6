#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds the whole Windows program with the Qt of scripts/windows_qt.sh (built first
# when its cache is missing, about 35 minutes on 2 cores): torvane.exe with its icon and
# version, the folder build-windows/windows-app/ holding it beside exactly the DLLs it
# loads, the virtual panel's hidapi stand-in for Windows (build-windows/virtual-hid/), the
# portable zip and the installer:
#   build-windows/torvane-<version>-windows-x64.zip
#   build-windows/torvane-<version>-setup.exe
#   bash scripts/windows_app.sh
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)

qt_prefix=$(bash scripts/windows_qt.sh | tail -n1)
bash scripts/windows_deps.sh build-windows-deps shared

export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-$(command -v ccache || true)}
# Qt's own wrapper: it chain-loads the MinGW toolchain Qt was built with, under which a
# plain CMAKE_PREFIX_PATH would be re-rooted into the MinGW sysroot and not found.
"$qt_prefix/bin/qt-cmake" -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTORVANE_WITH_GUI=ON -DBUILD_TESTING=OFF -DTORVANE_WITH_BENCH=OFF \
  -Dhidapi_DIR="$PWD/build-windows-deps/lib/cmake/hidapi" >/dev/null
cmake --build build-windows -j "$(nproc)" --target torvane_windows_app virtual_hidapi_win torvane_installer
(cd build-windows && cpack -G ZIP >/dev/null)
ls -l build-windows/torvane-*-windows-x64.zip build-windows/torvane-*-setup.exe
echo "windows_app: $(( $(date +%s) - start )) s"
