#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every source file names its licence in its first comment. `--check` lists the files that
# don't and fails; without it the missing lines are added.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-add}
missing=0
while IFS= read -r f; do
  head -n 5 "$f" | grep -q 'SPDX-License-Identifier' && continue
  if [ "$mode" = --check ]; then echo "no licence line: $f"; missing=1; continue; fi
  case "$f" in
    *.cpp|*.hpp|*.h|*.c) sed -i '1i // SPDX-License-Identifier: MIT' "$f" ;;
    *)
      if head -n 1 "$f" | grep -q '^#!'; then sed -i '1a # SPDX-License-Identifier: MIT' "$f"
      else sed -i '1i # SPDX-License-Identifier: MIT' "$f"; fi ;;
  esac
done < <(git ls-files -- '*.cpp' '*.hpp' '*.h' '*.c' '*.sh' '*.py' '*.cmake' '*CMakeLists.txt' '.ci/run')
exit $missing
