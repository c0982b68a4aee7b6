#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The macOS check in one command: a compile and link check, nothing more, since nothing
# built here can run on this machine. Installs Zig (scripts/setup-macos.sh) and hidapi's
# headers and link stub (scripts/macos_deps.sh), cross-builds everything that needs no Qt
# (the libraries, torvane-headless, the simulator emulator, every Qt-free test program)
# with warnings as errors, then checks each program: a Mach-O executable of the right
# architecture that loads only system libraries and hidapi by the install name a bundle
# gives it, and hidapi only where the program drives real panels.
#   bash scripts/macos_check.sh            Apple silicon (aarch64)
#   bash scripts/macos_check.sh --x86_64   Intel Macs
#   bash scripts/macos_check.sh --both     both, one after the other
# Zig's own builds of libc++ and the C runtime for each target are kept in its cache beside
# Zig (under /var/cache/torvane), so a second run compiles only the program's own files.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
arches=(aarch64)
case "${1:-}" in
  "") ;;
  --x86_64) arches=(x86_64) ;;
  --both) arches=(aarch64 x86_64) ;;
  *) echo "macos_check: unknown option $1" >&2; exit 2 ;;
esac

zig_dir=$(bash scripts/setup-macos.sh | tail -n1)
zig_cache="$(dirname "$zig_dir")/cache"
mkdir -p "$zig_cache"
bash scripts/macos_deps.sh build-macos-deps

hidapi_name="@rpath/libhidapi.0.dylib"
# Programs that drive real panels load hidapi; those of the layers below the bridge (the
# core, the simulator link, the panel on the in-memory one, the tools) must not. The
# supervisor's and the bridge's suites may: a run takes the real panels unless handed others.
needs_hidapi='^(torvane-headless|panel_hidapi_[a-z_]*test)$'
no_hidapi='^(core_|platform_|sim_|panel_|psx_sim|fontgen)'

# check_program <file> <arch>: prints what is wrong with it, if anything.
check_program() {
  local file=$1 arch=$2 name headers cpu lib fault=""
  name=$(basename "$file")
  headers=$(llvm-objdump --macho --private-headers "$file" 2>&1) || { echo "not a Mach-O file"; return; }
  # The header's line: magic, cputype, cpusubtype, caps, filetype, ...
  cpu=$(awk '/^ *MH_MAGIC/ {print $2 " " $5; exit}' <<<"$headers")
  case "$arch $cpu" in
    "aarch64 ARM64 EXECUTE" | "x86_64 X86_64 EXECUTE") ;;
    *) fault+=" not an $arch executable ($cpu);" ;;
  esac
  local loads_hidapi=""
  while read -r lib; do
    case "$lib" in
      /usr/lib/* | /System/Library/*) ;;
      "$hidapi_name") loads_hidapi=1 ;;
      *) fault+=" loads $lib;" ;;
    esac
  done < <(awk '/cmd LC_(LOAD|LOAD_WEAK|REEXPORT|LAZY_LOAD)_DYLIB$/ {want=1; next}
                want && $1 == "name" {print $2; want=0}' <<<"$headers")
  if [[ "$name" =~ $needs_hidapi ]]; then
    [ -n "$loads_hidapi" ] || fault+=" does not load $hidapi_name;"
  elif [[ "$name" =~ $no_hidapi ]]; then
    [ -z "$loads_hidapi" ] || fault+=" loads hidapi, which it does not use;"
  fi
  printf '%s' "$fault"
}

status=0
export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-$(command -v ccache || true)}
export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-$(command -v ccache || true)}
for arch in "${arches[@]}"; do
  t0=$(date +%s)
  build="build-macos-$arch"
  cmake -S . -B "$build" -G Ninja --toolchain cmake/zig-macos.cmake --no-warn-unused-cli \
    -DTORVANE_ZIG_DIR="$zig_dir" -DTORVANE_ZIG_CACHE="$zig_cache" -DTORVANE_MACOS_ARCH="$arch" \
    -DTORVANE_MAC_PREFIX="$PWD/build-macos-deps" \
    -DCMAKE_BUILD_TYPE=Release -DTORVANE_WITH_GUI=OFF -DTORVANE_WITH_BENCH=OFF \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
  if ! cmake --build "$build" -j "$(nproc)"; then
    echo "macos_check: $arch: the build FAILED ($(( $(date +%s) - t0 )) s)"
    status=1
    continue
  fi

  # Every program the build made: executables at the build folder's top or in its targets' folders.
  programs=()
  while IFS= read -r f; do
    if [ "$(head -c4 "$f" | od -An -tx1 | tr -d ' ')" = cffaedfe ]; then programs+=("$f"); fi
  done < <(find "$build" -type f -perm -u+x ! -path "*/CMakeFiles/*" ! -name "*.sh" | sort)
  for expected in torvane-headless psx_sim panel_frame_encoding_test sim_transport_test; do
    if ! printf '%s\n' "${programs[@]}" | grep -q "/$expected\$"; then
      echo "macos_check: $arch: $expected was not built"
      status=1
    fi
  done
  bad=0
  for f in "${programs[@]}"; do
    fault=$(check_program "$f" "$arch")
    if [ -n "$fault" ]; then
      echo "macos_check: $arch: ${f#"$build"/}:$fault"
      bad=$((bad + 1))
    fi
  done
  if [ "$bad" -gt 0 ]; then status=1; fi
  echo "macos_check: $arch: ${#programs[@]} programs built, $bad with faults ($(( $(date +%s) - t0 )) s)"
done
echo "macos_check: $(( $(date +%s) - start )) s"
exit $status
