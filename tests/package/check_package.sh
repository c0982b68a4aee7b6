#!/usr/bin/env bash
# Checks what `cmake --install` and the .deb put where, then installs the .deb into a
# scratch root (dpkg -x) and checks the installed files.
#   check_package.sh BUILD_DIR [CPACK]
set -euo pipefail
build=$(realpath "$1")
cpack=${2:-cpack}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/torvane-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
have() { [ -e "$1" ] || fail "missing $1"; }

check_tree() {  # the installed files under a prefix
  local prefix=$1
  have "$prefix/bin/torvane"
  [ -x "$prefix/bin/torvane" ] || fail "$prefix/bin/torvane is not executable"
  have "$prefix/share/applications/torvane.desktop"
  have "$prefix/share/icons/hicolor/scalable/apps/torvane.svg"
  local rule="$prefix/lib/udev/rules.d/60-torvane-winctrl.rules"
  have "$rule"
  if [ -f "$rule" ]; then
    grep -Eq '^SUBSYSTEM=="hidraw", ATTRS\{idVendor\}=="4098", TAG\+="uaccess"$' "$rule" \
      || fail "the udev rule does not give vendor 4098's hidraw nodes to the seat's user"
  fi
  local desktop="$prefix/share/applications/torvane.desktop"
  if [ -f "$desktop" ]; then
    grep -qx 'Exec=torvane' "$desktop" || fail "desktop entry: Exec is not the installed program"
    grep -qx 'Icon=torvane' "$desktop" || fail "desktop entry: Icon is not the installed icon"
    grep -qx 'Type=Application' "$desktop" || fail "desktop entry: no Type=Application"
  fi
  if [ -f "$prefix/share/icons/hicolor/scalable/apps/torvane.svg" ]; then
    grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/torvane.svg" || fail "the icon is not an SVG"
  fi
}

echo "== cmake --install into a scratch prefix"
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
check_tree "$scratch/prefix"

echo "== cpack: the .deb"
"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >/dev/null
deb=$(find "$scratch/out" -maxdepth 1 -name 'torvane_*.deb' | head -n1)
[ -n "$deb" ] || { echo "FAIL: cpack made no .deb"; exit 1; }
echo "$(basename "$deb")"
dpkg-deb --field "$deb" Package Version Depends Recommends
contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
for f in ./usr/bin/torvane ./usr/share/applications/torvane.desktop \
         ./usr/share/icons/hicolor/scalable/apps/torvane.svg ./usr/lib/udev/rules.d/60-torvane-winctrl.rules; do
  grep -qx "$f" <<<"$contents" || fail "the .deb lacks $f"
done
if grep -Eq '^\./usr/local|^\./home|^\./root|/build' <<<"$contents"; then fail "the .deb holds files outside the system's places"; fi
depends=$(dpkg-deb --field "$deb" Depends)
for lib in libhidapi-hidraw0 libqt6widgets6 libstdc++6 libc6; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
[ "$(dpkg-deb --field "$deb" Package)" = torvane ] || fail "package name"

echo "== dpkg -x into a scratch root"
dpkg -x "$deb" "$scratch/root"
check_tree "$scratch/root/usr"
if command -v ldd >/dev/null; then
  missing=$(ldd "$scratch/root/usr/bin/torvane" | grep 'not found' || true)
  [ -z "$missing" ] || fail "the installed program lacks libraries: $missing"
fi

if ((failures)); then echo "$failures check(s) failed"; exit 1; fi
echo "package checks passed"
