#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what the fuzz targets need from Debian's packages: clang and the libFuzzer and
# sanitizer runtimes of the same version. Safe to run again: only missing packages are installed.
set -euo pipefail

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

install() {
  echo "setup-fuzz: installing $*"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq >/dev/null
  $SUDO apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}

installed clang || install clang
# The runtimes must match the compiler's major version (Debian 12: clang 14, libclang-rt-14-dev).
major=$(clang --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -n 1)
installed "libclang-rt-${major}-dev" || install "libclang-rt-${major}-dev"
