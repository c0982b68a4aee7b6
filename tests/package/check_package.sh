#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks what `cmake --install` and the .deb put where, then installs the .deb into a
# scratch root (dpkg -x) and checks the installed files; runs lintian on the .deb (any
# error or warning fails, every info or pedantic tag must be explained in
# docs/packaging.md), appstreamcli on its metadata, hardening-check on its program (in an
# optimised build) and its maintainer scripts against a stand-in udevadm.
#   check_package.sh BUILD_DIR [CPACK] [BUILD_TYPE] [SOURCE_DIR]
set -euo pipefail
build=$(realpath "$1")
cpack=${2:-cpack}
build_type=${3:-}
source_dir=$(realpath "${4:-$(dirname "$0")/../..}")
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
  local doc="$prefix/share/doc/torvane"
  have "$doc/copyright"
  if [ -f "$doc/copyright" ]; then
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$doc/copyright" \
      || fail "copyright: not in the machine-readable format"
    for licence in Expat bitstream-vera; do
      grep -qx "License: $licence" "$doc/copyright" || fail "copyright: no License: $licence"
    done
    grep -q 'Copyright: 2026 The Torvane Bridge developers' "$doc/copyright" || fail "copyright: no notice of the program"
    grep -q 'Bitstream, Inc' "$doc/copyright" || fail "copyright: no notice of the font"
  fi
  have "$doc/changelog.gz"
  if [ -f "$doc/changelog.gz" ]; then
    [ "$(gzip -dc "$doc/changelog.gz" | head -n1)" = "torvane ($version) unstable; urgency=medium" ] \
      || fail "changelog.gz does not start with this version's entry"
  fi
  have "$prefix/share/man/man1/torvane.1.gz"
  if [ -f "$prefix/share/man/man1/torvane.1.gz" ]; then
    local warnings
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$prefix/share/man/man1/torvane.1.gz" 2>&1 >/dev/null || true)
    [ -z "$warnings" ] || fail "the manual page has errors: $warnings"
    for section in OPTIONS FILES ENVIRONMENT 'EXIT STATUS' 'REMOVING THE PROGRAM'; do
      gzip -dc "$prefix/share/man/man1/torvane.1.gz" | grep -qx ".SH \"\?$section\"\?" || fail "the manual page has no $section"
    done
  fi
  local metainfo="$prefix/share/metainfo/org.torvane.bridge.metainfo.xml"
  have "$metainfo"
  if [ -f "$metainfo" ]; then
    appstreamcli validate --no-net --pedantic "$metainfo" >"$scratch/appstream.txt" 2>&1 \
      || fail "appstreamcli validate: $(cat "$scratch/appstream.txt")"
    grep -q '<launchable type="desktop-id">torvane.desktop</launchable>' "$metainfo" || fail "metainfo: no launchable"
    [ "$(grep -c '<screenshot' "$metainfo")" -ge 3 ] || fail "metainfo: fewer than three screenshots"
  fi
}

version=$(sed -n 's/^CPACK_PACKAGE_VERSION:STRING=//p; s/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt" | head -n1)
[ -n "$version" ] || version=$(sed -n 's/^project(torvane VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
for tool in lintian appstreamcli hardening-check man; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (bash scripts/setup.sh installs it)"; exit 1; }
done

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
         ./usr/share/icons/hicolor/scalable/apps/torvane.svg ./usr/lib/udev/rules.d/60-torvane-winctrl.rules \
         ./usr/share/doc/torvane/copyright ./usr/share/doc/torvane/changelog.gz \
         ./usr/share/man/man1/torvane.1.gz ./usr/share/metainfo/org.torvane.bridge.metainfo.xml; do
  grep -qx "$f" <<<"$contents" || fail "the .deb lacks $f"
done
if grep -Eq '^\./usr/local|^\./home|^\./root|/build' <<<"$contents"; then fail "the .deb holds files outside the system's places"; fi
depends=$(dpkg-deb --field "$deb" Depends)
for lib in libhidapi-hidraw0 libqt6widgets6 libstdc++6 libc6; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
[ "$(dpkg-deb --field "$deb" Package)" = torvane ] || fail "package name"
[ "$(dpkg-deb --field "$deb" Section)" = utils ] || fail "section: $(dpkg-deb --field "$deb" Section)"
maintainer=$(dpkg-deb --field "$deb" Maintainer)
grep -Eq '^[^<>]+ <[^@<> ]+@[^@<> ]+\.[a-z]+>$' <<<"$maintainer" || fail "maintainer is not \"Name <address>\": $maintainer"
grep -qi 'localhost' <<<"$maintainer" && fail "maintainer address on localhost: $maintainer"
long=$(dpkg-deb --field "$deb" Description | awk 'length > 80')
[ -z "$long" ] || fail "description lines over 80 characters: $long"

echo "== lintian"
# As root lintian says so on standard error; the tags are on standard output.
lintian --pedantic --display-info --tag-display-limit 0 "$deb" >"$scratch/lintian.txt" 2>/dev/null || true
cat "$scratch/lintian.txt"
for kind in E W I P; do
  printf '%s: %s  ' "$kind" "$(grep -c "^$kind: " "$scratch/lintian.txt" || true)"
done
echo
if grep -q '^[EW]: ' "$scratch/lintian.txt"; then fail "lintian reports errors or warnings"; fi
# Every info and pedantic tag is explained in docs/packaging.md.
for tag in $(sed -n 's/^[IP]: torvane[^:]*: \([a-z0-9-]*\).*/\1/p' "$scratch/lintian.txt" | sort -u); do
  grep -q "\`$tag\`" "$source_dir/docs/packaging.md" || fail "lintian tag $tag is not explained in docs/packaging.md"
done

echo "== maintainer scripts with a stand-in udevadm"
dpkg-deb -e "$deb" "$scratch/control"
fake="$scratch/fake"
mkdir -p "$fake/bin" "$fake/root/run/udev" "$fake/root/sys/class/hidraw/hidraw0/device" \
         "$fake/root/sys/class/hidraw/hidraw1/device"
printf '#!/bin/sh\necho "$*" >>"%s"\n' "$fake/udevadm.log" >"$fake/bin/udevadm"
chmod +x "$fake/bin/udevadm"
printf 'DRIVER=hid-generic\nHID_ID=0003:00004098:0000BB37\nHID_NAME=WINCTRL PFP7\n' >"$fake/root/sys/class/hidraw/hidraw0/device/uevent"
printf 'DRIVER=hid-generic\nHID_ID=0003:0000046D:0000C52B\nHID_NAME=Logitech receiver\n' >"$fake/root/sys/class/hidraw/hidraw1/device/uevent"
expected="control --reload-rules
trigger --action=change $fake/root/sys/class/hidraw/hidraw0"
run_script() {  # script argument: what the stand-in udevadm was asked, and a failed exit
  rm -f "$fake/udevadm.log"
  [ -f "$scratch/control/$1" ] || { echo "(no $1)"; return; }
  PATH="$fake/bin:$PATH" DPKG_ROOT="$fake/root" sh "$scratch/control/$1" "$2" || echo "($1 $2 exited with $?)"
  cat "$fake/udevadm.log" 2>/dev/null || true
}
for script in postinst postrm; do
  [ -f "$scratch/control/$script" ] || { fail "the .deb has no $script"; continue; }
  [ "$(stat -c %a "$scratch/control/$script")" = 755 ] || fail "$script is not mode 755"
done
touch "$fake/root/run/udev/control"  # udev runs
[ "$(run_script postinst configure)" = "$expected" ] || fail "postinst configure did not reload and trigger vendor 4098's node only"
[ "$(run_script postrm remove)" = "$expected" ] || fail "postrm remove did not reload and trigger vendor 4098's node only"
[ -z "$(run_script postrm upgrade)" ] || fail "postrm upgrade touched udev"
rm "$fake/root/run/udev/control"  # a chroot or container without udev
[ -z "$(run_script postinst configure)" ] || fail "postinst called udevadm where udev does not run"

echo "== dpkg -x into a scratch root"
dpkg -x "$deb" "$scratch/root"
check_tree "$scratch/root/usr"
if command -v ldd >/dev/null; then
  missing=$(ldd "$scratch/root/usr/bin/torvane" | grep 'not found' || true)
  [ -z "$missing" ] || fail "the installed program lacks libraries: $missing"
fi

echo "== hardening-check of the packaged program"
case "$build_type" in
  Release|RelWithDebInfo)
    hardening-check "$scratch/root/usr/bin/torvane" | tee "$scratch/hardening.txt" || true
    for feature in 'Position Independent Executable' 'Stack protected' 'Fortify Source functions' \
                   'Read-only relocations' 'Immediate binding'; do
      grep -q "^ $feature: yes" "$scratch/hardening.txt" || fail "hardening-check: $feature is not yes"
    done
    ;;
  *) echo "skipped: a $build_type build is not optimised, so not hardened" ;;
esac

if ((failures)); then echo "$failures check(s) failed"; exit 1; fi
echo "package checks passed"
