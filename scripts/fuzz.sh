#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets of fuzz/ with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer, in build-fuzz/) and runs each of them.
#
#   scripts/fuzz.sh                        CI: about 20 s per target
#   scripts/fuzz.sh --total-seconds 3600   a longer run: the time is shared out among the targets
#   scripts/fuzz.sh --only sim_receive     only the named target (may be given more than once)
#
# Each target starts from its seeds in fuzz/corpus/<target>/ and from what earlier runs found
# (build-fuzz/corpus/<target>/, where new inputs go). A crash, a sanitizer report or a broken
# property ends that target's run and keeps the input in build-fuzz/artifacts/<target>/; turn it
# into a test of the normal suite before fixing the fault. Prints per target the executions,
# the coverage (cov: edges, ft: features, from libFuzzer's final statistics) and the crashes,
# and fails when any target crashed.
set -euo pipefail
cd "$(dirname "$0")/.."

total=""
only=()
while (($#)); do
  case "$1" in
    --total-seconds) total="$2"; shift 2 ;;
    --only) only+=("$2"); shift 2 ;;
    -h|--help) sed -n '2,16p' "$0"; exit 0 ;;
    *) echo "fuzz.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

bash scripts/setup-fuzz.sh
export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-$(command -v ccache || true)}
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTORVANE_FUZZ=ON -DTORVANE_WITH_GUI=OFF -DTORVANE_WITH_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target fuzz_targets

targets=()
for bin in build-fuzz/fuzz/fuzz_*; do
  name=$(basename "$bin")
  name=${name#fuzz_}
  if ((${#only[@]})) && [[ ! " ${only[*]} " =~ " ${name} " ]]; then continue; fi
  targets+=("$name")
done
if ((${#targets[@]} == 0)); then echo "fuzz.sh: no fuzz targets" >&2; exit 2; fi

if [ -n "$total" ]; then
  per_target=$((total / ${#targets[@]}))
  ((per_target >= 1)) || per_target=1
else
  per_target=20
fi

failed=0
rows=()
for t in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$t
  artifacts=build-fuzz/artifacts/$t
  log=build-fuzz/logs/$t.log
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  echo "fuzz: $t for ${per_target} s"
  marker=build-fuzz/logs/$t.started
  touch "$marker"
  status=0
  "build-fuzz/fuzz/fuzz_$t" -max_total_time="$per_target" -timeout=20 -rss_limit_mb=2048 -max_len=8192 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" "fuzz/corpus/$t" >"$log" 2>&1 || status=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  # The last status line (DONE, or the line before a crash) holds the final cov and ft.
  last=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  crashes=0
  if ((status != 0)); then
    crashes=$(find "$artifacts" -type f -newer "$marker" 2>/dev/null | wc -l || true)
    ((crashes > 0)) || crashes=1
    failed=1
    echo "fuzz: $t FAILED (exit $status); log: $log" >&2
    grep -E 'property broken|ERROR: (AddressSanitizer|libFuzzer|LeakSanitizer)|runtime error|Test unit written' "$log" | head -n 5 >&2 || true
  fi
  rows+=("$(printf '%-16s %8s %12s %7s %8s %8s' "$t" "$per_target" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$crashes")")
done

printf '%-16s %8s %12s %7s %8s %8s\n' target seconds executions cov ft crashes
printf '%s\n' "${rows[@]}"
exit "$failed"
