#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up, builds and runs every test with ctest (headless: Qt's offscreen platform).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 300
