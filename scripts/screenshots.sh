#!/usr/bin/env bash
# Takes the pictures in docs/screenshots/ (full.png, menu.png, settings.png, mini.png) from
# the real program on a virtual X display. The program walks through its own views when
# TORVANE_SCREENSHOT_DIR is set, saves each as a PNG, and closes itself.
#   scripts/screenshots.sh [build-dir]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
exe="$build/src/app/torvane"
if [ ! -x "$exe" ]; then
  echo "screenshots: $exe not found; build the program first (scripts/build.sh)" >&2
  exit 1
fi

# The settings file sits next to the executable: run a copy in a folder of its own, with a
# configured panel so the log says what it waits for.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$exe" "$work/torvane"
printf '[FMC]\nPID = BB37\nDID = 33BB\n' >"$work/torvane.ini"

out="$PWD/docs/screenshots"
mkdir -p "$out"
rm -f "$out"/{full,menu,settings,mini}.png

TORVANE_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1024x768x24" timeout 60 "$work/torvane" --debug >/dev/null

for name in full menu settings mini; do
  if [ ! -s "$out/$name.png" ]; then
    echo "screenshots: $name.png is missing" >&2
    exit 1
  fi
done
echo "screenshots: saved $(cd "$out" && echo full.png menu.png settings.png mini.png) in docs/screenshots/"
