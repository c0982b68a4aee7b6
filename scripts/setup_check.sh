#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when the CMake files look for a program or package that no set-up script installs:
# a machine that once ran another set-up hides such a gap, and a fresh one then builds
# something else or nothing. Each find_program, find_package and pkg_check_modules name is
# looked up in the table below, and the package the table gives must stand in the set-up
# script it names (or be one of Debian's essential packages, on every machine).
#   bash scripts/setup_check.sh [ROOT]     ROOT: the tree whose CMake files are read
#                                          (default: this checkout)
# A new name needs a line in the table and its package in a set-up script.
set -euo pipefail
scripts=$(cd "$(dirname "$0")" && pwd)
root=$(cd "${1:-$scripts/..}" && pwd)

# kind  name-looked-for  package  set-up script that installs it ("essential": every
# Debian system has it; "-": no package, part of the compiler's C library)
TABLE='
program rsvg-convert               librsvg2-bin               setup.sh
program icotool                    icoutils                   setup.sh
program makensis                   nsis                       setup.sh
program wine                       wine                       setup.sh
program wine64                     wine64                     setup.sh
program x86_64-w64-mingw32-strip   g++-mingw-w64-x86-64-posix setup.sh
program x86_64-w64-mingw32-objdump g++-mingw-w64-x86-64-posix setup.sh
program gzip                       gzip                       essential
program dpkg-deb                   dpkg                       essential
package Threads                    -                          -
package PkgConfig                  pkg-config                 setup.sh
package Qt6                        qt6-base-dev               setup.sh
package GTest                      libgtest-dev               setup.sh
package hidapi                     hidapi                     windows_deps.sh
package ZLIB                       zlib1g-dev                 setup.sh
package benchmark                  libbenchmark-dev           setup.sh
module  hidapi-hidraw              libhidapi-dev              setup.sh
module  hidapi                     libhidapi-dev              setup.sh
module  freetype2                  libfreetype-dev            setup.sh
'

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

installed_by() {  # package script: is the package in that script's lists?
  local package=$1 script=$2
  case $script in
    -) return 0 ;;
    essential) [ "$(dpkg-query -W -f='${Essential}' "$package" 2>/dev/null)" = yes ] ;;
    *) [ -f "$scripts/$script" ] &&
         grep -Eq "(^|[[:space:](])$(sed 's/[.+]/\\&/g' <<<"$package")([[:space:])]|$)" "$scripts/$script" ;;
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
  read -r package script <<<"$entry"
  installed_by "$package" "$script" ||
    fail "$where: $kind '$name' comes from $package, which scripts/$script does not install"
done < <(looked_for)

if ((failures)); then
  echo "setup_check: $failures problem(s) in $checked look-ups" >&2
  exit 1
fi
echo "setup_check: all $checked look-ups of the CMake files are installed by a set-up script"
