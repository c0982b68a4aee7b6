#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The whole Windows check in one command: installs MinGW-w64 and Wine, builds hidapi's
# Windows backend from Debian's source package, cross-builds everything that needs no Qt
# (build-mingw/) and runs its test suites under Wine, printing the idle wait measured there.
# Then the whole program: Qt for Windows from its cache (built first when missing, about
# 40 minutes on 2 cores), torvane.exe with its DLLs, zip and installer (build-windows/),
# the end-to-end cases with torvane.exe under Wine, its window at three display scalings,
# and the packages under Wine.
#   bash scripts/windows_check.sh            everything
#   bash scripts/windows_check.sh --no-app   the Qt-free part only
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
with_app=1
if [ "${1:-}" = --no-app ]; then with_app=""; fi

bash scripts/setup.sh --windows
bash scripts/windows_deps.sh build-mingw-deps

export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-$(command -v ccache || true)}
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j "$(nproc)"

# Windows need a display in Wine: a private Xvfb when there is none.
xvfb_pid=""
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -n1 "$display_file")"
  rm -f "$display_file"
fi

# A Wine prefix of the build's own, without the .NET and HTML runtimes (nothing needs them
# and their installers would ask); one Wine server for the whole run.
export WINEPREFIX="$PWD/build-mingw/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "windows_check: making the Wine prefix"
  wineboot --init >/dev/null 2>&1 || true
  # wineboot leaves its server running for a few seconds; a second one cannot start meanwhile.
  wineserver -w
fi
wineserver -p 60
# Wine's own service processes start with the first program and outlive it, keeping its
# output open: started here, they never hold a test's output pipe (ctest would wait on it).
wine cmd.exe /c exit >/dev/null 2>&1 </dev/null || true

status=0
ctest --test-dir build-mingw --output-on-failure -j "$(nproc)" --timeout 300 || status=$?

# The figure the key loop's responsiveness rests on, as measured under Wine.
if [ -f build-mingw/Testing/Temporary/LastTest.log ]; then
  grep -h "idle wait of" build-mingw/Testing/Temporary/LastTest.log | sed 's/^/windows_check (Wine): /' || true
fi
echo "windows_check: Qt-free suites $(( $(date +%s) - start )) s"

if [ -n "$with_app" ]; then
  step() {  # step <name> <command...>: runs it, notes a failure and goes on
    local t0
    t0=$(date +%s)
    if "${@:2}"; then echo "windows_check: $1 passed ($(( $(date +%s) - t0 )) s)"
    else echo "windows_check: $1 FAILED ($(( $(date +%s) - t0 )) s)"; status=1; return 1; fi
  }
  if step "the Windows program and its packages" bash scripts/windows_app.sh; then
    step "torvane.exe end to end under Wine" bash scripts/windows_e2e.sh
    step "the window at 100, 125 and 150 % under Wine" bash scripts/windows_window_check.sh
    step "the zip and the installer under Wine" bash scripts/windows_packages_check.sh
  fi
fi
echo "windows_check: $(( $(date +%s) - start )) s"
exit $status
