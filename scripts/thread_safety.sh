#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the program's code whose locks carry annotations
# (src/core/include/core/thread_annotations.hpp): the core, the panel, the simulator link,
# the bridge run, the supervisor's library and the headless program, with clang's
# -Wthread-safety as errors, in build-tsa/. Not the tests: the analysis looks at the code
# that takes the locks.
set -euo pipefail
cd "$(dirname "$0")/.."

# A lock the analysis cannot see is checked by nobody: the program's code locks a Mutex of
# thread_annotations.hpp. The files that still wait are listed; the list only shrinks.
allowed=scripts/thread_safety_unannotated.txt
found=$(grep -rlE 'std::(recursive_|shared_|timed_)?mutex\b|std::(lock_guard|scoped_lock|unique_lock<std::mutex>)' \
  src/core src/panel src/sim src/bridge src/app src/headless |
  grep -v -x 'src/core/include/core/thread_annotations.hpp' | sort || true)
new=$(comm -23 <(printf '%s\n' "$found" | sed '/^$/d') <(grep -v -e '^#' -e '^$' "$allowed" | sort))
if [ -n "$new" ]; then
  echo "thread-safety: locks the analysis cannot see (use Mutex and GUARDED_BY from core/thread_annotations.hpp):"
  printf '  %s\n' $new
  exit 1
fi

bash scripts/setup-fuzz.sh
export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-$(command -v ccache || true)}
cmake -S . -B build-tsa -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DTORVANE_WITH_GUI=OFF -DTORVANE_WITH_BENCH=OFF -DBUILD_TESTING=OFF \
  "-DCMAKE_CXX_FLAGS=-Wthread-safety -Werror=thread-safety" >/dev/null
cmake --build build-tsa -j "$(nproc)" \
  --target torvane_core torvane_panel torvane_sim torvane_bridge torvane_app torvane-headless
echo "thread-safety: clean"
