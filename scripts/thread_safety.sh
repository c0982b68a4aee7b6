#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libraries whose locks carry annotations
# (src/core/include/core/thread_annotations.hpp): the simulator link and the core it stands
# on, with clang's -Wthread-safety as errors, in build-tsa/. Only the libraries, not the
# tests: the analysis looks at the code that takes the locks.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-fuzz.sh
export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-$(command -v ccache || true)}
cmake -S . -B build-tsa -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DTORVANE_WITH_GUI=OFF -DTORVANE_WITH_BENCH=OFF -DBUILD_TESTING=OFF \
  "-DCMAKE_CXX_FLAGS=-Wthread-safety -Werror=thread-safety" >/dev/null
cmake --build build-tsa -j "$(nproc)" --target torvane_sim
echo "thread-safety: clean"
