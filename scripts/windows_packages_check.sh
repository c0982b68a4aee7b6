#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What a Windows user downloads, checked under Wine (after scripts/windows_app.sh; needs
# DISPLAY and WINEPREFIX, which scripts/windows_check.sh provides):
#  - the portable zip: unpacked, its program started and closed; the settings are written
#    beside the program;
#  - the installer: run silently, its files, Start-menu shortcut and uninstall key checked;
#    the installed program started and closed, its settings in %APPDATA%\Torvane and not
#    under Program Files; installed again over itself (the settings kept byte for byte);
#    uninstalled (files, shortcut and key gone, the settings kept); installed and
#    uninstalled once more with /REMOVESETTINGS (the settings gone).
#   bash scripts/windows_packages_check.sh
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
: "${WINEPREFIX:?}" "${DISPLAY:?}"

zip=$(ls build-windows/torvane-*-windows-x64.zip)
setup=$(ls build-windows/torvane-*-setup.exe)
version=$(basename "$setup" | sed 's/^torvane-\(.*\)-setup\.exe$/\1/')
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Torvane Bridge'
work=$(mktemp -d /tmp/torvane-packages-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check <description> <command...>
  local what=$1
  shift
  if "$@"; then echo "windows_packages: ok   $what"; else echo "windows_packages: FAIL $what"; failures=$((failures + 1)); fi
}
unix_path() { winepath -u "$1" 2>/dev/null; }
program_files=$(unix_path 'C:\Program Files')
install_dir="$program_files/Torvane Bridge"
appdata=$(unix_path "$(wine cmd.exe /c 'echo %APPDATA%' 2>/dev/null | tr -d '\r')")
start_menu=$(unix_path "$(wine cmd.exe /c 'echo %ProgramData%' 2>/dev/null | tr -d '\r')")/Microsoft/Windows/"Start Menu"/Programs

# Starts a torvane.exe, waits for its window, asks it to close as Windows does (a close
# message to its window) and waits for it to end; true when it ended by itself with 0.
run_and_close() {
  local exe=$1 image
  image=$(basename "$exe")
  wine "$exe" >"$work/run.out" 2>&1 &
  local pid=$!
  local shown=""
  for _ in $(seq 120); do
    if xdotool search --name '^Torvane Bridge' >/dev/null 2>&1; then shown=1; break; fi
    sleep 0.5
  done
  if [ -z "$shown" ]; then
    echo "windows_packages: no window from $exe"
    kill "$pid" 2>/dev/null || true
    return 1
  fi
  sleep 2
  wine taskkill /im "$image" >/dev/null 2>&1 || true
  for _ in $(seq 60); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      return $?
    fi
    sleep 0.5
  done
  echo "windows_packages: $exe did not end after the close request"
  kill "$pid" 2>/dev/null || true
  return 1
}
# Keys are read in any case; a file the program creates names its first key in lower case.
has_window_positions() { grep -qi '^full_x *=' "$1" 2>/dev/null; }
key_exists() { wine reg query "$key" /v DisplayVersion 2>/dev/null | tr -d '\r' | grep -q "$version"; }
wait_gone() {  # the uninstaller goes on in a copy of itself after its first process ends
  for _ in $(seq 60); do [ ! -e "$1" ] && return 0; sleep 0.5; done
  return 1
}

# The portable zip.
unzip -q "$zip" -d "$work/zip"
portable="$work/zip/$(basename "$zip" .zip)"
check "zip: torvane.exe and the windows plugin in $(basename "$portable")/" \
  test -f "$portable/torvane.exe" -a -f "$portable/platforms/qwindows.dll"
check "zip: the same files as the program's folder" \
  diff <(cd "$portable" && find . -type f | sort) <(cd build-windows/windows-app && find . -type f | sort)
check "zip: the program starts and closes cleanly" run_and_close "$portable/torvane.exe"
check "zip: its settings beside the program" has_window_positions "$portable/torvane.ini"

# The installer.
rm -rf "$appdata/Torvane"
check "installer: silent install" wine "$setup" /S
check "installer: torvane.exe, its DLLs and plugins, the uninstaller in Program Files\\Torvane Bridge" \
  test -f "$install_dir/torvane.exe" -a -f "$install_dir/Qt6Core.dll" -a -f "$install_dir/platforms/qwindows.dll" \
  -a -f "$install_dir/uninstall.exe"
check "installer: the Start-menu shortcut" test -f "$start_menu/Torvane Bridge.lnk"
check "installer: the uninstall key with version $version" key_exists
check "installed: the program starts and closes cleanly" run_and_close "$install_dir/torvane.exe"
check "installed: its settings in %APPDATA%\\Torvane" has_window_positions "$appdata/Torvane/torvane.ini"
check "installed: no settings under Program Files" test ! -e "$install_dir/torvane.ini"

printf '; a line of the user\n' >>"$appdata/Torvane/torvane.ini"
before=$(sha256sum <"$appdata/Torvane/torvane.ini")
check "upgrade: silent install over the installed copy" wine "$setup" /S
check "upgrade: the program still there" test -f "$install_dir/torvane.exe"
check "upgrade: the settings kept byte for byte" test "$before" = "$(sha256sum <"$appdata/Torvane/torvane.ini")"
check "upgrade: the program starts and closes cleanly" run_and_close "$install_dir/torvane.exe"

check "uninstall: silent" wine "$install_dir/uninstall.exe" /S
check "uninstall: the program's folder removed" wait_gone "$install_dir"
check "uninstall: the shortcut removed" test ! -e "$start_menu/Torvane Bridge.lnk"
check "uninstall: the uninstall key removed" bash -c "! wine reg query '$key' >/dev/null 2>&1"
check "uninstall: the user's settings kept" has_window_positions "$appdata/Torvane/torvane.ini"

check "reinstall" wine "$setup" /S
check "uninstall /REMOVESETTINGS: silent" wine "$install_dir/uninstall.exe" /S /REMOVESETTINGS
check "uninstall /REMOVESETTINGS: the program's folder removed" wait_gone "$install_dir"
check "uninstall /REMOVESETTINGS: the settings removed" wait_gone "$appdata/Torvane"

echo "windows_packages: $failures failed; $(( $(date +%s) - start )) s"
[ "$failures" -eq 0 ]
