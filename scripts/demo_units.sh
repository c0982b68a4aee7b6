# SPDX-License-Identifier: MIT
# The two-unit part of scripts/demo.sh (--units 2), sourced by it once the simulator
# emulator runs: a Captain's and a First Officer's virtual panel side by side, and one
# torvane program for each, with its own settings file. Both programs see both panels;
# each takes the one its settings file names, and neither can take the other's.

PANEL_WIDTH=700  # a virtual panel window at scale 1, with a little room
declare -A UNIT_PID=([captain]=BB37 [first_officer]=BB3F)
declare -A UNIT_CDU=([captain]=L [first_officer]=R)
declare -A UNIT_X=([captain]=0 [first_officer]=$PANEL_WIDTH)
declare -A UNIT_Y=([captain]=40 [first_officer]=460)
declare -A UNIT_FD=([captain]=3 [first_officer]=4)
SOCKETS=""

for unit in captain first_officer; do
  say "starting the ${unit/_/ }'s virtual panel (PID ${UNIT_PID[$unit]})"
  mkfifo "$RUNTIME/$unit.in"
  "$BUILD_DIR/tools/virtual_panel/virtual_panel" --socket "$RUNTIME/$unit.sock" --pid "${UNIT_PID[$unit]}" \
    --serial "VPANEL-$unit" --hid-path "virtual-panel-$unit" --at "${UNIT_X[$unit]},0" \
    <"$RUNTIME/$unit.in" >"$DEMO_DIR/virtual_panel_$unit.log" 2>&1 &
  PIDS+=($!)
  # The panel's command input, kept open for the whole demo.
  if [[ $unit == captain ]]; then exec 3>"$RUNTIME/$unit.in"; else exec 4>"$RUNTIME/$unit.in"; fi
  for _ in $(seq 100); do [[ -S $RUNTIME/$unit.sock ]] && break; sleep 0.1; done
  SOCKETS+=${SOCKETS:+:}$RUNTIME/$unit.sock
done
unit_panel() { local fd=${UNIT_FD[$1]}; shift; printf '%s\n' "$*" >&"$fd"; }

cp -f "$BUILD_DIR/src/app/torvane" "$DEMO_DIR/torvane"
for unit in captain first_officer; do
  printf '%s\n' "# Demo settings of the ${unit/_/ }'s unit: the simulator emulator on this computer," \
    "# its own panel and CDU, its window beside the panels." \
    "[PSX]" "host = 127.0.0.1" "port = $PORT" \
    "[FMC]" "PID = ${UNIT_PID[$unit]}" "DID = 33BB" "ACTIVE_CDU = ${UNIT_CDU[$unit]}" \
    "[GUI]" "FULL_X = $((2 * PANEL_WIDTH + 20))" "FULL_Y = ${UNIT_Y[$unit]}" >"$DEMO_DIR/$unit.ini"
  say "starting torvane --settings $unit.ini"
  (cd "$DEMO_DIR" && LD_LIBRARY_PATH="$BUILD_DIR/virtual-hid" TORVANE_VIRTUAL_PANEL=$SOCKETS \
    exec ./torvane --debug --settings "$unit.ini" >"$DEMO_DIR/torvane_$unit.log" 2>&1) &
  PIDS+=($!)
done

connected=0
for _ in $(seq 900); do
  if grep -q 'clientName=.*PFP7 CPT' "$DEMO_DIR/psx_sim.log" 2>/dev/null &&
     grep -q 'clientName=.*PFP7 FO' "$DEMO_DIR/psx_sim.log" 2>/dev/null; then
    connected=1; break
  fi
  sleep 0.1
done
if ((!connected)); then
  echo "demo: the two programs did not both reach the simulator within 90 s; see $DEMO_DIR/torvane_*.log" >&2
  exit 1
fi
say "both programs are connected; the Captain types a route on the Left CDU, the First Officer opens INIT REF on the Right CDU and types KJFK"
sleep 1
unit_panel captain press ROUTE
unit_panel captain type KSFO
unit_panel captain press LSKL1
unit_panel captain type EGLL
unit_panel captain press LSKR1
unit_panel first_officer press INITREF
unit_panel first_officer type KJFK
sleep 2
for unit in captain first_officer; do
  unit_panel "$unit" png "$DEMO_DIR/virtual_panel_$unit.png" 2
done
sleep 1
if ((OWN_DISPLAY)); then
  if command -v import >/dev/null; then
    import -window root "$DEMO_DIR/cockpit.png" 2>/dev/null && say "saved $DEMO_DIR/cockpit.png"
  else
    say "no desktop screenshot: ImageMagick's import is not installed (apt-get install imagemagick)"
  fi
fi

if [[ -n $RUN_FOR ]]; then
  say "running for $RUN_FOR s"
  sleep "$RUN_FOR"
else
  say "running: click keys on either virtual panel; Ctrl+C ends the demo"
  while kill -0 "${PIDS[-1]}" 2>/dev/null || kill -0 "${PIDS[-2]}" 2>/dev/null; do sleep 1; done
  say "both programs have ended"
fi
