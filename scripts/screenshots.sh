#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Takes the pictures in docs/screenshots/ (full.png, menu.png, settings.png, mini.png, and
# the status strip and marks: status_connected.png, status_problem.png, mini_status.png) from
# the real window on a virtual X display. The screenshot tool (tools/screenshots) runs the
# program's window with the real bridge, walks through its views, saves each as a PNG, and
# closes the window as the user would. The status pictures show states handed to the
# window as the bridge hands them over (the live bridge has no panel or simulator here).
#   scripts/screenshots.sh [build-dir]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
exe="$build/tools/screenshots/torvane_screenshots"
if [ ! -x "$exe" ]; then
  echo "screenshots: $exe not found; build it first (scripts/build.sh)" >&2
  exit 1
fi

# The settings file sits next to the executable: run a copy in a folder of its own, with a
# configured panel so the log says what it waits for.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$exe" "$work/torvane_screenshots"
printf '[FMC]\nPID = BB37\nDID = 33BB\n' >"$work/torvane.ini"

out="$PWD/docs/screenshots"
mkdir -p "$out"
rm -f "$out"/{full,menu,settings,mini,mini_status,status_connected,status_problem}.png

QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1024x768x24" timeout 60 "$work/torvane_screenshots" "$out" --debug >/dev/null

names="full menu settings mini mini_status status_connected status_problem"
for name in $names; do
  if [ ! -s "$out/$name.png" ]; then
    echo "screenshots: $name.png is missing" >&2
    exit 1
  fi
done
echo "screenshots: saved $(for n in $names; do printf '%s.png ' "$n"; done)in docs/screenshots/"
