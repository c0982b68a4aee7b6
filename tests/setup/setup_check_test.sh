#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/setup_check.sh against small trees: each look-up that no set-up script installs
# fails the check and is named with its file and line; the checkout itself passes.
set -euo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

expect() {  # expect pass|fail "what the output must hold" CMAKE-TEXT
  local want=$1 says=$2 text=$3 out rc
  rm -rf "$work/tree" && mkdir -p "$work/tree/sub"
  printf '%s\n' "$text" >"$work/tree/sub/CMakeLists.txt"
  rc=0
  out=$(bash "$check" "$work/tree" 2>&1) || rc=$?
  if { [ "$want" = pass ] && [ $rc -ne 0 ]; } || { [ "$want" = fail ] && [ $rc -eq 0 ]; } ||
     [[ "$out" != *"$says"* ]]; then
    echo "FAILED: expected $want with \"$says\" for: $text"
    echo "  got (exit $rc): $out"
    failures=$((failures + 1))
  fi
}

expect fail "sub/CMakeLists.txt:2: CMake looks for program 'frobnicate', which no set-up script is known to install" \
  $'# a tool nobody installs\nfind_program(FROB frobnicate)'
expect fail "looks for program 'frob2'" 'find_program(FROB NAMES rsvg-convert frob2 REQUIRED)'
expect fail "looks for package 'Frobs'" 'find_package(Frobs QUIET)'
expect fail "looks for module 'libfrob'" 'pkg_check_modules(FROB QUIET IMPORTED_TARGET libfrob)'
expect fail "is a variable; name it literally" 'pkg_check_modules(FROB REQUIRED ${_module})'
expect fail "write find_program(...) on one line" $'find_program(FROB\n  frobnicate)'
expect pass "all 4 look-ups" $'find_program(R rsvg-convert REQUIRED)\nfind_package(Qt6 REQUIRED COMPONENTS Widgets)\npkg_check_modules(F QUIET IMPORTED_TARGET freetype2)\nfind_program(G gzip) # find_program(X commented-out)'

# A tool the native build uses, installed only by the Windows set-up (as the icon's
# rsvg-convert once was): a fresh machine with the base set lacks it.
mkdir -p "$work/scripts" && cp "$check" "$work/scripts/setup_check.sh" && touch "$work/scripts/windows_deps.sh"
cat >"$work/scripts/setup.sh" <<'SETUP'
PACKAGES=(
  qt6-base-dev  # the window
)
WINDOWS_PACKAGES=(
  librsvg2-bin icoutils
)
SETUP
check_with_windows_only_rsvg() {  # file-in-tree want says
  rm -rf "$work/tree" && mkdir -p "$work/tree/$(dirname "$1")"
  echo 'find_program(R rsvg-convert REQUIRED)' >"$work/tree/$1"
  local rc=0 out
  out=$(bash "$work/scripts/setup_check.sh" "$work/tree" 2>&1) || rc=$?
  if { [ "$2" = pass ] && [ $rc -ne 0 ]; } || { [ "$2" = fail ] && [ $rc -eq 0 ]; } || [[ "$out" != *"$3"* ]]; then
    echo "FAILED: expected $2 with \"$3\" for rsvg-convert in $1"
    echo "  got (exit $rc): $out"
    failures=$((failures + 1))
  fi
}
check_with_windows_only_rsvg src/gui/CMakeLists.txt fail \
  "src/gui/CMakeLists.txt:1: program 'rsvg-convert' comes from librsvg2-bin, but scripts/setup.sh does not install librsvg2-bin in its base list"
check_with_windows_only_rsvg cmake/TorvaneWindowsExe.cmake pass "all 1 look-ups"

rc=0
out=$(bash "$check" 2>&1) || rc=$?
if [ $rc -ne 0 ]; then
  echo "FAILED: the checkout itself: $out"
  failures=$((failures + 1))
fi

if ((failures)); then
  echo "$failures case(s) failed"
  exit 1
fi
echo "setup_check: every case as expected"
