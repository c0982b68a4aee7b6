#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Peak resident memory of torvane, with its window, while the simulator changes the screen
# every 100 ms: starts the simulator emulator (psx_sim), the virtual panel and torvane,
# feeds psx_sim a script of row changes 0.1 s apart, and prints torvane's VmHWM from
# /proc/<pid>/status at the end.
#
#   bash bench/rss/peak_rss.sh [--build DIR] [--seconds N] [--offscreen]
#
# DIR is a build folder holding torvane, virtual_panel, psx_sim and virtual-hid/ (default
# build/). The window is drawn on Xvfb (a free display number) unless --offscreen is given
# or Xvfb is missing; then Qt's offscreen platform draws it into memory.
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$(pwd)

BUILD_DIR=$ROOT/build
SECONDS_TO_RUN=60
PLATFORM=xvfb
while (($#)); do
  case "$1" in
    --build) BUILD_DIR=$(cd "${2:?}" && pwd); shift 2 ;;
    --seconds) SECONDS_TO_RUN=${2:?}; shift 2 ;;
    --offscreen) PLATFORM=offscreen; shift ;;
    -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
    *) echo "peak_rss: unknown argument $1" >&2; exit 2 ;;
  esac
done
[[ $SECONDS_TO_RUN =~ ^[0-9]+$ ]] || { echo "peak_rss: --seconds wants whole seconds" >&2; exit 2; }
for f in src/app/torvane tools/virtual_panel/virtual_panel tools/psx_sim/psx_sim virtual-hid/libhidapi-hidraw.so.0; do
  [[ -e $BUILD_DIR/$f ]] || { echo "peak_rss: $BUILD_DIR/$f is missing (build first)" >&2; exit 1; }
done
if [[ $PLATFORM == xvfb ]] && ! command -v Xvfb >/dev/null; then PLATFORM=offscreen; fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/torvane-rss.XXXXXX")
PIDS=()
cleanup() {
  local i pid
  for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do
    pid=${PIDS[i]}
    kill -TERM "$pid" 2>/dev/null || continue
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  done
  exec 3>&- 4>&- 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [[ $PLATFORM == xvfb ]]; then
  n=99
  while [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
  PIDS+=($!)
  for _ in $(seq 100); do [[ -e /tmp/.X11-unix/X$n ]] && break; sleep 0.1; done
  export DISPLAY=":$n"
  unset QT_QPA_PLATFORM
else
  export QT_QPA_PLATFORM=offscreen
fi

# The emulator on a free port, its commands from a pipe.
mkfifo "$WORK/sim.in" "$WORK/panel.in"
"$BUILD_DIR/tools/psx_sim/psx_sim" --port 0 <"$WORK/sim.in" >"$WORK/psx_sim.log" 2>&1 &
PIDS+=($!)
exec 3>"$WORK/sim.in"
PORT=""
for _ in $(seq 100); do
  PORT=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$WORK/psx_sim.log" | head -n1)
  [[ -n $PORT ]] && break
  sleep 0.1
done
[[ -n $PORT ]] || { echo "peak_rss: psx_sim did not start" >&2; cat "$WORK/psx_sim.log" >&2; exit 1; }

export TORVANE_VIRTUAL_PANEL=$WORK/panel.sock
QT_QPA_PLATFORM=offscreen "$BUILD_DIR/tools/virtual_panel/virtual_panel" --headless --socket "$TORVANE_VIRTUAL_PANEL" \
  <"$WORK/panel.in" >"$WORK/virtual_panel.log" 2>&1 &
PIDS+=($!)
exec 4>"$WORK/panel.in"
for _ in $(seq 100); do [[ -S $TORVANE_VIRTUAL_PANEL ]] && break; sleep 0.1; done

mkdir "$WORK/app"
cp "$BUILD_DIR/src/app/torvane" "$WORK/app/torvane"
printf '[PSX]\nhost = 127.0.0.1\nport = %s\n' "$PORT" >"$WORK/app/torvane.ini"
(cd "$WORK/app" && LD_LIBRARY_PATH="$BUILD_DIR/virtual-hid" exec ./torvane >"$WORK/torvane.log" 2>&1) &
TORVANE_PID=$!
PIDS+=("$TORVANE_PID")

for _ in $(seq 600); do grep -q 'clientName=' "$WORK/psx_sim.log" && break; sleep 0.1; done
grep -q 'clientName=' "$WORK/psx_sim.log" || { echo "peak_rss: torvane did not connect" >&2; exit 1; }
START_HWM=$(awk '/^VmHWM/ {print $2}' "/proc/$TORVANE_PID/status")

# Two rows of the Left CDU change every 100 ms; psx_sim keeps the time itself.
UPDATES=$((SECONDS_TO_RUN * 10))
for ((i = 1; i <= UPDATES; i++)); do
  printf 'row L 5 UPDATE %06d\nrow L 13 %s\nsleep 0.1\n' "$i" "$(printf 'SCRATCH %d' $((i % 1000)))"
done >"$WORK/updates.script"
STARTED=$(date +%s.%N)
cat "$WORK/updates.script" >&3
printf 'status\n' >&3
# The script has run when psx_sim answers the status command that follows it.
for _ in $(seq $((SECONDS_TO_RUN * 20 + 600))); do
  grep -q '^port [0-9]* listening, clients' "$WORK/psx_sim.log" && break
  sleep 0.1
done
ENDED=$(date +%s.%N)
sleep 0.5
kill -0 "$TORVANE_PID" 2>/dev/null || { echo "peak_rss: torvane ended early" >&2; tail "$WORK/torvane.log" >&2; exit 1; }

printf 'stats\n' >&4
sleep 0.5
FRAMES=$(sed -n 's/^frames=//p' "$WORK/virtual_panel.log" | tail -n1)
HWM=$(awk '/^VmHWM/ {print $2}' "/proc/$TORVANE_PID/status")
RSS=$(awk '/^VmRSS/ {print $2}' "/proc/$TORVANE_PID/status")
ELAPSED=$(awk -v a="$STARTED" -v b="$ENDED" 'BEGIN {printf "%.1f", b - a}')

echo "platform:            $PLATFORM"
echo "screen updates:      $UPDATES over ${ELAPSED} s (frames on the panel: ${FRAMES:-?})"
echo "VmHWM after connect: ${START_HWM} kB"
echo "VmRSS at the end:    ${RSS} kB"
echo "VmHWM (peak RSS):    ${HWM} kB ($(awk -v k="$HWM" 'BEGIN {printf "%.1f", k / 1024}') MiB)"
