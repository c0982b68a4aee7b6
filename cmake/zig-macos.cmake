# SPDX-License-Identifier: MIT
# Cross build for macOS with Zig ("zig c++": clang with Darwin's C headers, LLVM's libc++
# and a Mach-O linker, but no Apple framework), for a compile and link check of everything
# that needs no Qt (scripts/macos_check.sh). Nothing it builds is meant to be shipped or can
# run here; docs/macos_build.md is the build on a Mac.
#
#   cmake -S . -B build-macos -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/zig-macos.cmake \
#         -DTORVANE_ZIG_DIR=<folder with zig> -DTORVANE_MACOS_ARCH=aarch64|x86_64 \
#         -DTORVANE_MAC_PREFIX=<prefix holding hidapi's headers and link stub> -DTORVANE_WITH_GUI=OFF
set(CMAKE_SYSTEM_NAME Darwin)
# Darwin 20 is macOS 11; CMake derives the run path flags from it.
set(CMAKE_SYSTEM_VERSION 20.0)

set(TORVANE_MACOS_ARCH aarch64 CACHE STRING "Architecture to build for: aarch64 (Apple silicon) or x86_64 (Intel)")
set(TORVANE_ZIG_DIR "" CACHE PATH "Folder holding the zig executable (scripts/setup-macos.sh prints it)")
set(TORVANE_MAC_PREFIX "" CACHE PATH "Prefix with hidapi's headers and its link stub (scripts/macos_deps.sh)")
# Zig's own cache of what it builds per target (libc++, compiler-rt): kept between runs.
set(TORVANE_ZIG_CACHE "" CACHE PATH "Zig's cache folder; empty for Zig's default")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES
     TORVANE_MACOS_ARCH TORVANE_ZIG_DIR TORVANE_MAC_PREFIX TORVANE_ZIG_CACHE)

if(TORVANE_MACOS_ARCH STREQUAL "aarch64")
  set(CMAKE_SYSTEM_PROCESSOR arm64)
elseif(TORVANE_MACOS_ARCH STREQUAL "x86_64")
  set(CMAKE_SYSTEM_PROCESSOR x86_64)
else()
  message(FATAL_ERROR "TORVANE_MACOS_ARCH must be aarch64 or x86_64, not '${TORVANE_MACOS_ARCH}'")
endif()
if(NOT EXISTS "${TORVANE_ZIG_DIR}/zig")
  message(FATAL_ERROR "No zig in TORVANE_ZIG_DIR ('${TORVANE_ZIG_DIR}'): run scripts/setup-macos.sh")
endif()
# The oldest macOS the programs would start on; Zig 0.11 brings the headers of 11 and later.
set(TORVANE_MACOS_MIN 11.0)
set(_target ${TORVANE_MACOS_ARCH}-macos.${TORVANE_MACOS_MIN}-none)

# CMake wants one executable per tool: small scripts that call zig with the target, in a
# folder per target and cache beside zig itself (the same for every build folder).
string(SHA256 _key "${_target};${TORVANE_ZIG_CACHE}")
string(SUBSTRING ${_key} 0 12 _key)
set(_wrappers ${TORVANE_ZIG_DIR}/../wrappers-${_key})
set(_cache_lines "")
if(TORVANE_ZIG_CACHE)
  set(_cache_lines "export ZIG_GLOBAL_CACHE_DIR='${TORVANE_ZIG_CACHE}'\nexport ZIG_LOCAL_CACHE_DIR='${TORVANE_ZIG_CACHE}'\n")
endif()
foreach(_tool cc c++ ar ranlib)
  set(_args ${_tool})
  if(_tool STREQUAL "cc" OR _tool STREQUAL "c++")
    set(_args "${_tool} -target ${_target}")
  endif()
  # CMake's compiler check asks the linker for its version with -Wl,-v, which Zig's linker
  # refuses: dropped, so the check learns the ABI (pointer size and so on) as usual.
  file(CONFIGURE OUTPUT ${_wrappers}/zig-${_tool} CONTENT
       "#!/bin/sh\n${_cache_lines}for a do shift; [ \"$a\" = -Wl,-v ] || set -- \"$@\" \"$a\"; done\nexec '${TORVANE_ZIG_DIR}/zig' ${_args} \"$@\"\n")
  file(CHMOD ${_wrappers}/zig-${_tool} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
get_filename_component(_wrappers ${_wrappers} REALPATH)
set(CMAKE_C_COMPILER ${_wrappers}/zig-cc)
set(CMAKE_CXX_COMPILER ${_wrappers}/zig-c++)
set(CMAKE_AR ${_wrappers}/zig-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${_wrappers}/zig-ranlib CACHE FILEPATH "")

# Zig passes Darwin's headers and the target itself: no Apple SDK, no -arch, no -isysroot.
set(CMAKE_OSX_SYSROOT "" CACHE PATH "")
set(CMAKE_OSX_ARCHITECTURES "" CACHE STRING "")
set(CMAKE_OSX_DEPLOYMENT_TARGET "" CACHE STRING "")
# CMake's Darwin platform files look for install_name_tool (GoogleTest's configure stops
# without it); the build itself never rewrites an install name. LLVM's own one serves.
find_program(CMAKE_INSTALL_NAME_TOOL NAMES llvm-install-name-tool llvm-install-name-tool-14 REQUIRED)

# Libraries, headers and CMake packages only from the prefix with the macOS dependencies;
# never the host's.
set(CMAKE_FIND_ROOT_PATH ${TORVANE_MAC_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_FRAMEWORK NEVER)
set(CMAKE_FIND_APPBUNDLE NEVER)
set(ENV{PKG_CONFIG_LIBDIR} "${TORVANE_MAC_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
# Nothing built here runs on this machine: the tests are built, not registered (no emulator).
