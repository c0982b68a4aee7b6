#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Configures and builds everything into build/ (Release).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTORVANE_WITH_GUI=ON >/dev/null
cmake --build build -j "$(nproc)"
