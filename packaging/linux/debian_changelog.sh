#!/bin/sh
# SPDX-License-Identifier: MIT
# Writes the Debian changelog of the package from CHANGELOG.md on standard output:
# one entry per "## VERSION (YYYY-MM-DD)" heading, its "- " items as "  * " items.
#   debian_changelog.sh CHANGELOG.md PACKAGE "MAINTAINER <address>"
set -eu
changelog=$1
package=$2
maintainer=$3

trailer() {  # the entry's closing line, dated at noon UTC of the release day
  printf '\n -- %s  %s\n' "$maintainer" "$(LC_ALL=C date -u -R -d "$1 12:00:00")"
}

in_entry=0
date=""
while IFS= read -r line || [ -n "$line" ]; do
  case $line in
    "## "*)
      if [ "$in_entry" = 1 ]; then trailer "$date"; printf '\n'; fi
      heading=${line#"## "}
      version=${heading%% *}
      date=${heading#*(}
      date=${date%)*}
      case $date in
        [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]) ;;
        *) echo "debian_changelog: heading without a (YYYY-MM-DD) date: $line" >&2; exit 1 ;;
      esac
      printf '%s (%s) unstable; urgency=medium\n\n' "$package" "$version"
      in_entry=1
      ;;
    "- "*) [ "$in_entry" = 1 ] && printf '  * %s\n' "${line#"- "}" ;;
    "  "*) [ "$in_entry" = 1 ] && printf '    %s\n' "${line#"  "}" ;;
  esac
done <"$changelog"
if [ "$in_entry" = 1 ]; then trailer "$date"; else echo "debian_changelog: no version in $changelog" >&2; exit 1; fi
