#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when the CMake files look for a program or package that the set-up script does not
# install: a machine that once ran another set-up hides such a gap, and a fresh one then
# builds something else or nothing. Each find_program, find_package and pkg_check_modules
# name is looked up in the table below, and the Debian package the table gives must stand in
# scripts/setup.sh's base list (PACKAGES), or, for a look-up in a file that only a cross
# build reads, in its base list or that build's own (WINDOWS_PACKAGES, MACOS_PACKAGES).
#   bash scripts/setup_check.sh [ROOT]     ROOT: the tree whose CMake files are read
#                                          (default: this checkout)
# A new name needs a line in the table and its package in a set-up script.
set -euo pipefail
scripts=$(cd "$(dirname "$0")" && pwd)
root=$(cd "${1:-$scripts/..}" && pwd)

# kind  name-looked-for  package  how it comes: "apt" (from setup.sh's lists, as above),
# "essential" (on every Debian system), "none" (part of the compiler's C library), or
# "built:SCRIPT" (made by that script into the cross build's prefix, looked for there only)
TABLE='
program rsvg-convert               librsvg2-bin               apt
program icotool                    icoutils                   apt
program makensis                   nsis                       apt
program wine                       wine                       apt
program wine64                     wine64                     apt
program x86_64-w64-mingw32-strip   g++-mingw-w64-x86-64-posix apt
program x86_64-w64-mingw32-objdump g++-mingw-w64-x86-64-posix apt
program llvm-install-name-tool     llvm                       apt
program llvm-install-name-tool-14  llvm                       apt
program gzip                       gzip                       essential
program dpkg-deb                   dpkg                       essential
package Threads                    -                          none
package PkgConfig                  pkg-config                 apt
package Qt6                        qt6-base-dev               apt
package GTest                      libgtest-dev               apt
package hidapi                     hidapi                     built:windows_deps.sh
package ZLIB                       zlib1g-dev                 apt
package benchmark                  libbenchmark-dev           apt
module  hidapi-hidraw              libhidapi-dev              apt
module  hidapi                     libhidapi-dev              apt
module  freetype2                  libfreetype-dev            apt
'

# The files only one cross build reads: their look-ups may come from that build's list too.
WINDOWS_ONLY='
cmake/mingw-w64-x86_64.cmake
cmake/TorvaneWindowsExe.cmake
cmake/TorvanePackagingWindows.cmake
'
MACOS_ONLY='
cmake/zig-macos.cmake
'

# The words of one of setup.sh's package lists, from "NAME=(" to the first ")".
package_list() {
  awk -v start="^$1=\\(" '$0 ~ start { on = 1 } on { sub(/#.*/, ""); print; if (/\)/) exit }' "$scripts/setup.sh" |
    sed 's/^[A-Z_]*=(//; s/).*//' | tr -s ' \n' '  '
}
BASE_SET=" $(package_list PACKAGES) "
WINDOWS_SET=" $(package_list WINDOWS_PACKAGES) "
MACOS_SET=" $(package_list MACOS_PACKAGES) "

failures=0
fail() {
  echo "setup_check: $*" >&2
  failures=$((failures + 1))
}

# "kind name file:line" for each name the CMake files look for ("error - text" for a call
# that cannot be read). A call must stand on one line, so that nothing it names is missed.
looked_for() {
  local file line n text call args
  while IFS= read -r file; do
    n=0
    while IFS= read -r line || [ -n "$line" ]; do
      n=$((n + 1))
      text=${line%%#*}
      for call in find_program find_package pkg_check_modules; do
        [[ "$text" =~ (^|[^a-z_])$call[[:space:]]*\( ]] || continue
        if ! [[ "$text" =~ $call[[:space:]]*\(([^\)]*)\) ]]; then
          echo "error - ${file#"$root"/}:$n: write $call(...) on one line"
          continue
        fi
        read -ra args <<<"${BASH_REMATCH[1]}"
        case $call in
          find_program)
            # find_program(VAR name [...]) or find_program(VAR NAMES a b [...])
            if [ "${args[1]:-}" = NAMES ]; then
              for a in "${args[@]:2}"; do
                [[ "$a" =~ ^[A-Z_]+$ ]] && break
                echo "program $a ${file#"$root"/}:$n"
              done
            else
              echo "program ${args[1]:-?} ${file#"$root"/}:$n"
            fi
            ;;
          find_package) echo "package ${args[0]:-?} ${file#"$root"/}:$n" ;;
          pkg_check_modules)
            # pkg_check_modules(PREFIX [REQUIRED] [QUIET] [IMPORTED_TARGET] module...)
            for a in "${args[@]:1}"; do
              [[ "$a" =~ ^[A-Z_]+$ ]] && continue
              echo "module $a ${file#"$root"/}:$n"
            done
            ;;
        esac
      done
    done <"$file"
  done < <(find "$root" \( -path "$root/build*" -o -path "$root/.git" \) -prune -o \
                \( -name CMakeLists.txt -o -name '*.cmake' \) -type f -print | sort)
}

# Why `package`, coming as `how`, is not there for a look-up in `file`; nothing when it is.
missing_because() {
  local package=$1 how=$2 file=$3
  case $how in
    none) ;;
    essential)
      [ "$(dpkg-query -W -f='${Essential}' "$package" 2>/dev/null)" = yes ] ||
        echo "$package is not one of Debian's essential packages"
      ;;
    built:*) [ -f "$scripts/${how#built:}" ] || echo "scripts/${how#built:} is missing" ;;
    apt)
      [[ "$BASE_SET" == *" $package "* ]] && return
      if grep -qxF "$file" <<<"$WINDOWS_ONLY"; then
        [[ "$WINDOWS_SET" == *" $package "* ]] ||
          echo "scripts/setup.sh installs $package in neither its base nor its Windows list"
      elif grep -qxF "$file" <<<"$MACOS_ONLY"; then
        [[ "$MACOS_SET" == *" $package "* ]] ||
          echo "scripts/setup.sh installs $package in neither its base nor its macOS list"
      else
        echo "scripts/setup.sh does not install $package in its base list, which every build has"
      fi
      ;;
    *) echo "the table says '$how', which this check does not know" ;;
  esac
}

checked=0
while read -r kind name where; do
  if [ "$kind" = error ]; then
    fail "$where"
    continue
  fi
  checked=$((checked + 1))
  if [[ "$name" == *'$'* ]]; then
    fail "$where: $kind name '$name' is a variable; name it literally so it can be checked"
    continue
  fi
  entry=$(awk -v k="$kind" -v n="$name" '$1 == k && $2 == n { print $3, $4; exit }' <<<"$TABLE")
  if [ -z "$entry" ]; then
    fail "$where: CMake looks for $kind '$name', which no set-up script is known to install; add its package to scripts/setup.sh and a line to the table in scripts/setup_check.sh"
    continue
  fi
  read -r package how <<<"$entry"
  why=$(missing_because "$package" "$how" "${where%:*}")
  [ -z "$why" ] || fail "$where: $kind '$name' comes from $package, but $why"
done < <(looked_for)

if ((failures)); then
  echo "setup_check: $failures problem(s) in $checked look-ups" >&2
  exit 1
fi
echo "setup_check: all $checked look-ups of the CMake files are installed by a set-up script"
