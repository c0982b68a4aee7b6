#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# torvane.exe's window under Wine (after scripts/windows_app.sh; needs DISPLAY and
# WINEPREFIX, which scripts/windows_check.sh provides):
#  - at 100 %, 125 % and 150 % display scaling (Wine's DPI setting, LogPixels 96, 120, 144)
#    the window is 460×365 device-independent pixels, so 460×365, 575×456 and 690×548 on
#    the screen;
#  - the borderless window keeps its taskbar button (Wine marks no skip-taskbar state).
# With --screenshot FILE it also runs the program against the simulator emulator and the
# virtual panel (the panel's own window, beside it) and saves the whole screen as a PNG.
#   bash scripts/windows_window_check.sh [--screenshot FILE]
set -euo pipefail
cd "$(dirname "$0")/.."
: "${WINEPREFIX:?}" "${DISPLAY:?}"
start=$(date +%s)
screenshot=""
if [ "${1:-}" = --screenshot ]; then screenshot=$(realpath -m "${2:?--screenshot needs a file}"); fi

work=$(mktemp -d /tmp/torvane-window-XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  set_dpi 96 || true
  rm -rf "$work"
}
trap cleanup EXIT
set_dpi() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  # Read at a program's start from the server's copy of the registry: a fresh server.
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}
window_id() { xdotool search --name '^Torvane Bridge' 2>/dev/null | head -n1; }
wait_window() {
  for _ in $(seq 120); do
    if [ -n "$(window_id)" ]; then return 0; fi
    sleep 0.5
  done
  return 1
}
close_program() {  # close_program <image> <pid>
  wine taskkill /im "$1" >/dev/null 2>&1 || true
  for _ in $(seq 60); do kill -0 "$2" 2>/dev/null || return 0; sleep 0.5; done
  kill "$2" 2>/dev/null || true
  return 1
}

cp -r build-windows/windows-app "$work/app"
failures=0
for case in "96 460 365" "120 575 456" "144 690 548"; do
  read -r dpi want_w want_h <<<"$case"
  set_dpi "$dpi"
  rm -f "$work/app/torvane.ini"
  wine "$work/app/torvane.exe" >"$work/run-$dpi.out" 2>&1 &
  pid=$!
  if ! wait_window; then
    echo "windows_window: FAIL no window at LogPixels $dpi"; failures=$((failures + 1)); kill "$pid" || true; continue
  fi
  sleep 3  # the styling is applied again once the event loop is idle
  id=$(window_id)
  geometry=$(xdotool getwindowgeometry "$id" | sed -n 's/.*Geometry: //p')
  w=${geometry%x*}
  h=${geometry#*x}
  if [ $((w - want_w)) -ge -2 ] && [ $((w - want_w)) -le 2 ] && [ $((h - want_h)) -ge -2 ] && [ $((h - want_h)) -le 2 ]; then
    echo "windows_window: ok   LogPixels $dpi: window ${geometry} (wanted ${want_w}x${want_h})"
  else
    echo "windows_window: FAIL LogPixels $dpi: window ${geometry}, wanted ${want_w}x${want_h}"; failures=$((failures + 1))
  fi
  state=$(xprop -id "$id" _NET_WM_STATE 2>/dev/null || true)
  if [[ $state == *SKIP_TASKBAR* ]]; then
    echo "windows_window: FAIL LogPixels $dpi: the window is kept off the taskbar ($state)"; failures=$((failures + 1))
  else
    echo "windows_window: ok   LogPixels $dpi: on the taskbar (${state:-no state})"
  fi
  close_program torvane.exe "$pid" || { echo "windows_window: FAIL the program did not end on close"; failures=$((failures + 1)); }
done
set_dpi 96

if [ -n "$screenshot" ]; then
  # The emulator, the virtual panel's window at the right of the screen, and torvane.exe
  # with the hidapi stand-in reaching the panel over loopback TCP.
  cmake --build build -j "$(nproc)" --target psx_sim virtual_panel >/dev/null
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  sim_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  build/tools/psx_sim/psx_sim --port "$sim_port" --log "$work/psx_sim.log" </dev/null >/dev/null 2>&1 &
  pids+=($!)
  (unset QT_QPA_PLATFORM; exec build/tools/virtual_panel/virtual_panel --socket "tcp/$port" --control "$work/panel.ctl" \
    --no-stdin --at 520,20 >"$work/panel.log" 2>&1) &
  pids+=($!)
  for _ in $(seq 100); do [ -S "$work/panel.ctl" ] && break; sleep 0.1; done
  cp build-windows/virtual-hid/libhidapi.dll "$work/app/libhidapi.dll"
  printf '[PSX]\nhost = 127.0.0.1\nport = %s\n[GUI]\nFULL_X = 20\nFULL_Y = 60\n' "$sim_port" >"$work/app/torvane.ini"
  TORVANE_VIRTUAL_PANEL="tcp/$port" wine "$work/app/torvane.exe" >"$work/torvane.out" 2>&1 &
  pid=$!
  for _ in $(seq 120); do grep -q 'clientName=' "$work/psx_sim.log" 2>/dev/null && break; sleep 0.5; done
  sleep 5  # past the welcome screen
  for command in "press ROUTE" "type KSFO" "press LSKL1" "type EGLL" "press LSKR1"; do
    python3 - "$work/panel.ctl" "$command" <<'PY'
import socket, sys
s = socket.socket(socket.AF_UNIX); s.connect(sys.argv[1]); s.sendall((sys.argv[2] + "\n").encode())
data = b""
while not (data.endswith(b"ok\n") or b"error" in data):
    chunk = s.recv(4096)
    if not chunk: break
    data += chunk
PY
  done
  sleep 3
  xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$screenshot"
  echo "windows_window: saved $screenshot"
  close_program torvane.exe "$pid" || true
fi

echo "windows_window: $failures failed; $(( $(date +%s) - start )) s"
[ "$failures" -eq 0 ]
