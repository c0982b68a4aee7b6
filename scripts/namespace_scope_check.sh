#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when the program's libraries gain a mutable object at namespace scope (a global, a
# file-local variable in an anonymous namespace, a thread_local). The program's state
# belongs to its session; constant tables are placed in read-only sections and are not
# seen here. The objects that exist today and still wait to move into the session are
# listed in scripts/namespace_scope_allowed.txt: that list may only shrink.
# Reads the object files of a build (default: build, as scripts/test.sh leaves it).
# Usage: namespace_scope_check.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
allowed=scripts/namespace_scope_allowed.txt
shopt -s nullglob
libs=("$build"/src/*/libtorvane_*.a)
if [ ${#libs[@]} -eq 0 ]; then
  echo "namespace_scope_check: no libraries under $build/src (build first)" >&2
  exit 2
fi

# Object symbols in writable data sections (.bss, .data, .data.rel, .data.rel.local,
# .tbss, .tdata; not .data.rel.ro, which holds constants that need relocating, nor the
# compiler's DW.ref entries), demangled. objdump -t prints "addr flags section<TAB>size name".
found=$(for lib in "${libs[@]}"; do objdump -t "$lib"; done |
  awk -F'\t' '
    NF < 2 { next }
    {
      n = split($1, head, " ")
      section = head[n]
      if (head[n - 1] != "O" && section !~ /^\.t(bss|data)/) next  # TLS symbols carry no O
      if (section !~ /^\.(bss|data|tbss|tdata)(\.|$)/) next
      if (section ~ /^\.data\.rel\.ro/ || section ~ /DW\.ref/) next
      rest = $2
      sub(/^[0-9a-fA-F]+[ ]+/, "", rest)
      sub(/^\.hidden[ ]+/, "", rest)
      print rest
    }' |
  c++filt |
  { grep '^torvane::' || true; } |
  # Function-local statics ("f()::x") are not at namespace scope; anonymous namespaces are.
  sed 's/(anonymous namespace)/{anonymous}/g' |
  { grep -v -e ')::' || true; } |
  sed -e 's/{anonymous}/(anonymous namespace)/g' -e 's/\[abi:cxx11\]//g' |
  sort -u)

allowed_list=$({ grep -v -e '^#' -e '^$' "$allowed" || true; } | sort -u)
new=$(comm -23 <(printf '%s\n' "$found") <(printf '%s\n' "$allowed_list") | sed '/^$/d')
gone=$(comm -13 <(printf '%s\n' "$found") <(printf '%s\n' "$allowed_list") | sed '/^$/d')

if [ -n "$gone" ]; then
  echo "namespace_scope_check: no longer found, remove from $allowed:"
  printf '  %s\n' $gone
fi
if [ -n "$new" ]; then
  echo "namespace_scope_check: mutable objects at namespace scope (give them to the session, or make them constant):"
  while IFS= read -r name; do echo "  $name"; done <<<"$new"
  exit 1
fi
echo "namespace_scope_check: no new mutable object at namespace scope ($(printf '%s\n' "$found" | sed '/^$/d' | wc -l) on the list)"
