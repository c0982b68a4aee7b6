# SPDX-License-Identifier: MIT
# Sourced by the scripts that build from Debian's own source packages (hidapi, Qt): makes
# sure apt can fetch sources, adding Debian's archive as a deb-src entry for this system's
# suite when it has none. Nothing is downloaded from anywhere else.
#   debian_source_entry PACKAGE TAG     TAG: the calling script's name, for its messages

debian_source_entry() {
  local package=$1 tag=$2 sudo="" suite
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  apt-get source --print-uris -qq "$package" >/dev/null 2>&1 && return 0
  suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
  echo "$tag: adding the deb-src entry for Debian $suite" >&2
  $sudo tee /etc/apt/sources.list.d/torvane-debian-src.sources >/dev/null <<SRC
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $suite
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  $sudo apt-get update -qq >/dev/null
}
