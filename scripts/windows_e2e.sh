#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real torvane.exe under Wine against the simulator emulator and the virtual panel:
# the end-to-end cases of tests/e2e/bridge_e2e_test.cpp (start-up upload byte for byte,
# keys to lines, pages and colours, lights, the brightness bar, scratchpad commands, a
# simulator restart, an unplug and a replug, a clean close that saves the settings) and the
# cockpit cases of tests/e2e/cockpit_e2e_test.cpp (two programs on two panels, their locks
# in %ProgramData%), run by the Linux test programs with the Windows program in place of the
# Linux one. The panels run on Linux; torvane.exe reaches them through the hidapi stand-in
# DLL over loopback TCP.
#   bash scripts/windows_e2e.sh    (after scripts/windows_app.sh; needs DISPLAY and WINEPREFIX)
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)

# The Linux side: the emulator (inside the test program), the virtual panel, the test.
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTORVANE_WITH_GUI=ON >/dev/null
fi
cmake --build build -j "$(nproc)" --target virtual_panel e2e_bridge_test e2e_cockpit_test >/dev/null

export TORVANE_E2E_WINDOWS_APP="$PWD/build-windows/windows-app"
export TORVANE_E2E_WINDOWS_HID="$PWD/build-windows/virtual-hid/libhidapi.dll"
[ -f "$TORVANE_E2E_WINDOWS_APP/torvane.exe" ] || { echo "windows_e2e: no $TORVANE_E2E_WINDOWS_APP/torvane.exe" >&2; exit 1; }
status=0
build/tests/e2e/e2e_bridge_test --gtest_brief=1 || status=$?
# The cockpit cases that need nothing of Linux (FIFOs, the user's runtime folder).
build/tests/e2e/e2e_cockpit_test --gtest_brief=1 \
  --gtest_filter='-*Fifo*:*RuntimeFolder*' || status=$?
echo "windows_e2e: $(( $(date +%s) - start )) s"
exit $status
