#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Tries Torvane Bridge without a panel and without the simulator: installs what is missing,
# builds, then starts the simulator emulator (psx_sim, port 10747), the virtual panel (a
# window with the CDU's keys and display) and torvane, wired together. Click keys on the
# virtual panel: the lines the simulator receives are printed here, and its screen comes
# back onto the panel.
#
#   bash scripts/demo.sh [--for SECONDS] [--build DIR] [--units 2]
#
# --build DIR uses the programs of an existing build folder and skips set-up and build.
# --units 2 is a cockpit of two: a Captain's and a First Officer's virtual panel, and two
# torvane programs with settings files of their own (captain.ini, first_officer.ini: the
# second one on the Right CDU), both on the one simulator emulator.
#
# Without a display (no $DISPLAY) it starts Xvfb on a free display number. After start-up
# it types a few keys on the panel (through its command input) and saves pictures in
# build/demo/: virtual_panel.png (the panel's display) and, on the Xvfb display it started,
# desktop.png (the whole screen, when ImageMagick's `import` is installed). It runs until
# Ctrl+C, or for SECONDS with --for.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

RUN_FOR=""
UNITS=1
BUILD=1
BUILD_DIR=$ROOT/build
while (($#)); do
  case "$1" in
    --for) RUN_FOR=${2:?--for needs a number of seconds}; shift 2 ;;
    --build) BUILD_DIR=$(cd "${2:?--build needs a folder}" && pwd); BUILD=0; shift 2 ;;
    --units) UNITS=${2:?--units needs 1 or 2}; shift 2 ;;
    -h|--help) sed -n '2,19p' "$0"; exit 0 ;;
    *) echo "demo: unknown argument $1 (try --help)" >&2; exit 2 ;;
  esac
done
if [[ -n $RUN_FOR && ! $RUN_FOR =~ ^[0-9]+$ ]]; then
  echo "demo: --for wants whole seconds" >&2; exit 2
fi
if [[ $UNITS != 1 && $UNITS != 2 ]]; then
  echo "demo: --units wants 1 or 2" >&2; exit 2
fi

PORT=10747
DEMO_DIR=$BUILD_DIR/demo
say() { printf '\033[1mdemo:\033[0m %s\n' "$*"; }

if ((BUILD)); then
  say "installing what is missing (scripts/setup.sh)"
  bash scripts/setup.sh
  say "building (scripts/build.sh)"
  bash scripts/build.sh
fi
for f in src/app/torvane tools/virtual_panel/virtual_panel tools/psx_sim/psx_sim virtual-hid/libhidapi-hidraw.so.0; do
  if [[ ! -e $BUILD_DIR/$f ]]; then
    echo "demo: $BUILD_DIR/$f is missing; build first (bash scripts/build.sh)" >&2; exit 1
  fi
done

if (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null; then
  echo "demo: something already listens on 127.0.0.1:$PORT (a simulator or another demo?); stop it first" >&2
  exit 1
fi

mkdir -p "$DEMO_DIR"
rm -f "$DEMO_DIR"/*.log "$DEMO_DIR"/*.png "$DEMO_DIR"/*.ini
# The program keeps torvane.ini next to itself: a copy in the demo folder keeps the build clean.
cp -f "$BUILD_DIR/src/app/torvane" "$DEMO_DIR/torvane"
((UNITS == 1)) && cat > "$DEMO_DIR/torvane.ini" <<EOF
# Demo settings: the simulator emulator on this computer; the window beside the panel's.
[PSX]
host = 127.0.0.1
port = $PORT
[GUI]
FULL_X = 720
FULL_Y = 40
EOF

RUNTIME=$(mktemp -d "${TMPDIR:-/tmp}/torvane-demo.XXXXXX")
PANEL_SOCKET=$RUNTIME/panel.sock
PANEL_INPUT=$RUNTIME/panel.in
PIDS=()
cleanup() {
  trap - EXIT INT TERM
  local pid i
  # Newest first, one at a time: torvane closes in order (saving its settings) while the
  # panel and the simulator are still there.
  for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do
    pid=${PIDS[i]}
    kill -TERM "$pid" 2>/dev/null || continue
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  done
  exec 3>&- 4>&- 2>/dev/null || true
  rm -rf "$RUNTIME"
  say "stopped; logs and pictures are in $DEMO_DIR"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# A display for the windows.
OWN_DISPLAY=0
if [[ -z ${DISPLAY:-} ]]; then
  if ! command -v Xvfb >/dev/null; then
    echo "demo: no \$DISPLAY and no Xvfb (apt-get install xvfb)" >&2; exit 1
  fi
  n=99
  while [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]]; do n=$((n + 1)); done
  SCREEN=1280x1100x24
  ((UNITS == 2)) && SCREEN=1900x1100x24
  Xvfb ":$n" -screen 0 "$SCREEN" -nolisten tcp >"$DEMO_DIR/xvfb.log" 2>&1 &
  PIDS+=($!)
  export DISPLAY=":$n"
  OWN_DISPLAY=1
  for _ in $(seq 100); do [[ -e /tmp/.X11-unix/X$n ]] && break; sleep 0.1; done
  say "no \$DISPLAY: started Xvfb on $DISPLAY (pictures in $DEMO_DIR show what it displays)"
fi
unset QT_QPA_PLATFORM

say "starting the simulator emulator on 127.0.0.1:$PORT"
# Every line the simulator receives is printed here as it arrives (and kept in psx_sim.log).
"$BUILD_DIR/tools/psx_sim/psx_sim" --port "$PORT" --log "$DEMO_DIR/psx_sim.log" </dev/null 2>&1 \
  > >(grep --line-buffered -E ' > ' | sed -u 's/^/  simulator received: /') &
PIDS+=($!)
for _ in $(seq 100); do grep -q 'listening on' "$DEMO_DIR/psx_sim.log" 2>/dev/null && break; sleep 0.1; done

if ((UNITS == 2)); then
  # shellcheck source=scripts/demo_units.sh
  source "$ROOT/scripts/demo_units.sh"
  exit 0
fi

say "starting the virtual panel"
mkfifo "$PANEL_INPUT"
TORVANE_VIRTUAL_PANEL=$PANEL_SOCKET "$BUILD_DIR/tools/virtual_panel/virtual_panel" --socket "$PANEL_SOCKET" \
  <"$PANEL_INPUT" >"$DEMO_DIR/virtual_panel.log" 2>&1 &
PIDS+=($!)
exec 3>"$PANEL_INPUT"  # the panel's command input, kept open for the whole demo
panel() { printf '%s\n' "$*" >&3; }
for _ in $(seq 100); do [[ -S $PANEL_SOCKET ]] && break; sleep 0.1; done

say "starting torvane"
(cd "$DEMO_DIR" && LD_LIBRARY_PATH="$BUILD_DIR/virtual-hid" TORVANE_VIRTUAL_PANEL=$PANEL_SOCKET \
  exec ./torvane --debug >"$DEMO_DIR/torvane.log" 2>&1) &
TORVANE_PID=$!
PIDS+=("$TORVANE_PID")

connected=0
for _ in $(seq 600); do
  if grep -q 'clientName=' "$DEMO_DIR/psx_sim.log" 2>/dev/null; then connected=1; break; fi
  sleep 0.1
done
if ((!connected)); then
  echo "demo: torvane did not reach the simulator within 60 s; see $DEMO_DIR/torvane.log" >&2
  exit 1
fi
say "torvane is connected; typing a route on the panel: RTE, KSFO into L1, EGLL into R1"
sleep 1
panel press ROUTE
panel type KSFO
panel press LSKL1
panel type EGLL
panel press LSKR1
sleep 1.5
panel png "$DEMO_DIR/virtual_panel.png" 3
for _ in $(seq 50); do [[ -s $DEMO_DIR/virtual_panel.png ]] && break; sleep 0.1; done
# The whole screen, only of the display this demo started (never of the user's desktop).
if ((OWN_DISPLAY)); then
  if command -v import >/dev/null; then
    import -window root "$DEMO_DIR/desktop.png" 2>/dev/null && say "saved $DEMO_DIR/desktop.png"
  else
    say "no desktop screenshot: ImageMagick's import is not installed (apt-get install imagemagick)"
  fi
fi
[[ -s $DEMO_DIR/virtual_panel.png ]] && say "saved $DEMO_DIR/virtual_panel.png"

if [[ -n $RUN_FOR ]]; then
  say "running for $RUN_FOR s"
  sleep "$RUN_FOR"
else
  say "running: click keys on the virtual panel window; Ctrl+C ends the demo"
  while kill -0 "$TORVANE_PID" 2>/dev/null; do sleep 1; done
  say "torvane has ended"
fi
