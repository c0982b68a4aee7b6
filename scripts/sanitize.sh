#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Qt-free core and its tests with AddressSanitizer + UndefinedBehaviorSanitizer
# and runs them; then the threaded tests (simulator link, key relay, screen relay,
# supervisor, emulators) with ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

cmake -S . -B build-asan -G Ninja -DTORVANE_WITH_GUI=OFF -DTORVANE_WITH_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug \
  "-DTORVANE_SANITIZE=address;undefined" >/dev/null
cmake --build build-asan -j "$(nproc)"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$(nproc)" --timeout 300 -LE no-sanitize

cmake -S . -B build-tsan -G Ninja -DTORVANE_WITH_GUI=OFF -DTORVANE_WITH_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug \
  -DTORVANE_SANITIZE=thread >/dev/null
cmake --build build-tsan -j "$(nproc)" --target threaded_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir build-tsan --output-on-failure -j "$(nproc)" --timeout 300 -L threaded
